-- The demo's customer table on a PostgreSQL server, of :rows records made by the server
-- itself (generate_series), with its primary key; the same rows in a table without a key;
-- and a view over the first. The six fields the browser shows come first; some records have
-- empty (NULL) values, as in the demo. Run with psql -v rows=N.
CREATE TABLE clientes (
  numero    integer PRIMARY KEY,
  nombre    varchar(30) NOT NULL,
  telefono  varchar(11),
  ciudad    varchar(12),
  alta      date,
  saldo     numeric(12, 2) NOT NULL,
  activo    boolean NOT NULL,
  vehiculo  varchar(20),
  matricula varchar(8),
  email     varchar(40),
  notas     text
);
INSERT INTO clientes
SELECT g,
  (ARRAY['José', 'María', 'Ángel', 'Lucía', 'Ramón', 'Begoña', 'Iñaki', 'Sofía'])[g % 8 + 1]
    || ' ' || (ARRAY['Martínez', 'García', 'López', 'Sánchez', 'Pérez', 'Gómez', 'Fernández',
                     'Díaz', 'Muñoz'])[g % 9 + 1],
  CASE WHEN g % 17 = 0 THEN NULL ELSE '6' || lpad((g::bigint * 7919 % 100000000)::text, 8, '0') END,
  CASE WHEN g % 23 = 0 THEN NULL
       ELSE (ARRAY['Sevilla', 'Madrid', 'Barcelona', 'Málaga', 'Córdoba', 'Zaragoza', 'Valencia',
                   'Bilbao'])[g % 8 + 1] END,
  CASE WHEN g % 29 = 0 THEN NULL ELSE DATE '2000-01-01' + g % 9000 END,
  (g::bigint * 37 % 1000000) / 100.0,
  g % 3 <> 0,
  (ARRAY['Seat Ibiza', 'Renault Clio', 'Ford Focus', 'Peugeot 308', 'Opel Corsa',
         'Toyota Corolla'])[g % 6 + 1],
  lpad((g % 10000)::text, 4, '0') || ' BCD',
  'cliente' || g || '@correo.es',
  CASE WHEN g % 5 = 0 THEN NULL
       ELSE (ARRAY['Revisión de frenos pendiente', 'Pide cita por teléfono',
                   'Paga al contado'])[g % 3 + 1] END
FROM generate_series(1, :rows) AS g;
CREATE TABLE clientes_sin_clave AS SELECT * FROM clientes;
CREATE VIEW clientes_vista AS SELECT * FROM clientes;
VACUUM ANALYZE clientes;
VACUUM ANALYZE clientes_sin_clave;

-- The demo customer table of a car workshop, "Clientes", with @rows records.
-- Deterministic: every value is computed from the record number. The six fields the browser
-- shows come first (number, name, phone, city, sign-up date, balance); some later records
-- have empty (NULL) values, among the shown fields (phone, city, date) and after them. The
-- first record has none, and its six values are short enough that its columns fit side by
-- side in 80 columns.
PRAGMA journal_mode = OFF;
PRAGMA synchronous = OFF;
PRAGMA cache_size = -65536;

CREATE TABLE Clientes (
  Numero     INTEGER PRIMARY KEY,
  Nombre     VARCHAR(30) NOT NULL,
  Telefono   VARCHAR(11),
  Ciudad     VARCHAR(12),
  Alta       DATE,
  Saldo      CURRENCY NOT NULL,
  Activo     BOOLEAN NOT NULL,
  Vehiculo   VARCHAR(20),
  Matricula  VARCHAR(8),
  Email      VARCHAR(40),
  Notas      TEXT
);

CREATE TEMP TABLE nombres (i INTEGER PRIMARY KEY, v TEXT);
INSERT INTO nombres (v) VALUES
  ('José'), ('María'), ('Ángel'), ('Lucía'), ('Ramón'), ('Begoña'), ('Iñaki'), ('Sofía'),
  ('Andrés'), ('Nuria'), ('Óscar'), ('Inés'), ('Jesús'), ('Carmen'), ('Raúl'), ('Marta');
CREATE TEMP TABLE apellidos (i INTEGER PRIMARY KEY, v TEXT);
INSERT INTO apellidos (v) VALUES
  ('Martínez'), ('García'), ('López'), ('Sánchez'), ('Pérez'), ('Gómez'), ('Fernández'),
  ('Díaz'), ('Muñoz'), ('Álvarez'), ('Romero'), ('Gutiérrez'), ('Navarro'), ('Domínguez'),
  ('Vázquez'), ('Ibáñez'), ('Castaño'), ('Peña');
CREATE TEMP TABLE ciudades (i INTEGER PRIMARY KEY, v TEXT);
INSERT INTO ciudades (v) VALUES
  ('Sevilla'), ('Madrid'), ('Barcelona'), ('Málaga'), ('Córdoba'), ('Zaragoza'), ('Valencia'),
  ('Bilbao'), ('A Coruña'), ('León'), ('Cádiz'), ('Logroño'), ('Cáceres'), ('Jaén'), ('Ávila'),
  ('Segovia');
CREATE TEMP TABLE vehiculos (i INTEGER PRIMARY KEY, v TEXT);
INSERT INTO vehiculos (v) VALUES
  ('Seat Ibiza'), ('Renault Clio'), ('Ford Focus'), ('Peugeot 308'), ('Citroën C4'),
  ('Opel Corsa'), ('Toyota Corolla'), ('Volkswagen Golf'), ('Škoda Octavia'), ('Dacia Sandero'),
  ('Kia Ceed');
CREATE TEMP TABLE notas (i INTEGER PRIMARY KEY, v TEXT);
INSERT INTO notas (v) VALUES
  ('Revisión de frenos pendiente'), ('Cliente preferente: descuento del 5 %'),
  ('Pide cita por teléfono'), ('Cambio de neumáticos en otoño'), ('Paga al contado');
-- The three letters of a number plate, BBB to ZZZ without vowels, Ñ or Q.
CREATE TEMP TABLE letras (i INTEGER PRIMARY KEY, v TEXT);
WITH l(c, p) AS (SELECT substr('BCDFGHJKLMNPRSTVWXYZ', n, 1), n FROM
                   (WITH RECURSIVE m(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM m WHERE n < 20)
                    SELECT n FROM m))
INSERT INTO letras (v) SELECT a.c || b.c || c.c FROM l a, l b, l c ORDER BY a.p, b.p, c.p;

WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < @rows)
INSERT INTO Clientes
SELECT
  k,
  (SELECT v FROM nombres WHERE i = 1 + (k - 1) % 16) || ' ' ||
    (SELECT v FROM apellidos WHERE i = 1 + ((k - 1) * 7) % 18),
  CASE WHEN k % 17 = 0 THEN NULL
       ELSE printf('6%02d %03d %03d', (k * 37) % 100, (k * 7919) % 1000, (k * 104729) % 1000) END,
  CASE WHEN k % 23 = 0 THEN NULL ELSE (SELECT v FROM ciudades WHERE i = 1 + ((k - 1) * 5) % 16) END,
  CASE WHEN k % 31 = 0 THEN NULL ELSE date(2453079.5 + (k * 173) % 7300) END,
  ((k * 7907) % 250000 - 60000) / 100.0,
  (k % 7) <> 0,
  CASE WHEN k % 13 = 0 THEN NULL ELSE (SELECT v FROM vehiculos WHERE i = 1 + (k * 3) % 11) END,
  CASE WHEN k % 13 = 0 THEN NULL
       ELSE substr('000' || ((k * 3571) % 10000), -4) || ' ' ||
            (SELECT v FROM letras WHERE i = 1 + (k - 1) % 8000) END,
  CASE WHEN k % 5 = 0 THEN NULL ELSE 'cliente' || k || '@taller.es' END,
  CASE WHEN k = 1 THEN 'Primer cliente del taller'
       WHEN k % 3 <> 0 THEN NULL
       ELSE (SELECT v FROM notas WHERE i = 1 + (k / 3) % 5) END
FROM n;

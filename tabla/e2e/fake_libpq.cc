// A library named as PostgreSQL's client library is, with none of its functions: what tabla
// finds when the library on the loader's path is an old or a broken one.
extern "C" {
extern const int clientes_fake_libpq;
const int clientes_fake_libpq = 1;
}

// libpq's functions as this engine calls them: resolved from PostgreSQL's client library the
// first time a server is named, so a program that reads only files never loads the library
// and its own (TLS, Kerberos, LDAP: some 6 MB of memory).
#ifndef CLIENTES_PLATFORM_POSTGRES_LIBPQ_H_
#define CLIENTES_PLATFORM_POSTGRES_LIBPQ_H_

#include <libpq-fe.h>

namespace clientes {

// One function a line (clang-format would pile them up unevenly).
// clang-format off
#define CLIENTES_LIBPQ_FUNCTIONS(X) \
  X(PQcancel) \
  X(PQclear) \
  X(PQcmdTuples) \
  X(PQconnectdbParams) \
  X(PQconnectionNeedsPassword) \
  X(PQconsumeInput) \
  X(PQdb) \
  X(PQerrorMessage) \
  X(PQexec) \
  X(PQfinish) \
  X(PQfmod) \
  X(PQfname) \
  X(PQfreeCancel) \
  X(PQftype) \
  X(PQgetCancel) \
  X(PQgetResult) \
  X(PQgetisnull) \
  X(PQgetlength) \
  X(PQgetvalue) \
  X(PQhost) \
  X(PQisBusy) \
  X(PQnfields) \
  X(PQntuples) \
  X(PQport) \
  X(PQreset) \
  X(PQresultErrorField) \
  X(PQresultStatus) \
  X(PQsendDescribePrepared) \
  X(PQsendPrepare) \
  X(PQsendQuery) \
  X(PQsendQueryParams) \
  X(PQsetNoticeProcessor) \
  X(PQsetSingleRowMode) \
  X(PQsocket) \
  X(PQstatus) \
  X(PQuser)
// clang-format on

struct LibpqFunctions {
// NOLINTNEXTLINE(bugprone-macro-parentheses): `name` is a name here, not an expression.
#define CLIENTES_LIBPQ_MEMBER(name) decltype(&::name) name = nullptr;
  CLIENTES_LIBPQ_FUNCTIONS(CLIENTES_LIBPQ_MEMBER)
#undef CLIENTES_LIBPQ_MEMBER
};

// The functions, the library loaded at the first call. Throws DataError when it cannot be
// loaded or lacks one of them; once it has answered, it never throws.
const LibpqFunctions& Libpq();

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_POSTGRES_LIBPQ_H_

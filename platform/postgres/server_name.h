// How a PostgreSQL server is named, the way libpq's own clients name it, and how a connection
// string's keys map to libpq's connection parameters.
//
// A server name is a URI, postgresql://[user[:password]@][host][:port][/dbname][?param=value&
// ...] (also postgres://), or a keyword list, "host=/run/pg dbname=shop user=ana" (a value in
// single quotes may hold blanks; a backslash takes the next character as it is). Everything in
// it, sslmode and every other parameter, goes to libpq untouched, and libpq's conventions
// apply: the PG* environment variables, ~/.pgpass, the service file. Pure text work; nothing
// here connects.
#ifndef CLIENTES_PLATFORM_POSTGRES_SERVER_NAME_H_
#define CLIENTES_PLATFORM_POSTGRES_SERVER_NAME_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clientes {

class ConnectionString;

// libpq's connection parameters in the order libpq reads them, a later one of a keyword
// replacing an earlier one. The first "dbname" may hold a whole server name, which libpq
// reads in its place.
struct ServerParameters {
  std::vector<std::pair<std::string, std::string>> keywords;
};

// Whether `text` is a server name (a URI of either prefix, or a keyword list: it starts with
// a keyword and "="), rather than a file's name.
bool IsServerName(std::string_view text);

// A server name with its password taken out (the userinfo's ":password" and a "password"
// parameter of a URI, a list's "password" keyword), and the password.
struct SplitName {
  std::string without_password;
  std::optional<std::string> password;
};
SplitName SplitPassword(std::string_view name);

// The libpq parameters of a connection string naming a server: "Data Source" a server name,
// a host, "host:port" or a socket's folder; "Port"; "Initial Catalog" the database; "User
// ID" and "Password". Those given override what a server name in "Data Source" says.
ServerParameters ParametersOf(const ConnectionString& connection);

// Writes `shown` over a command-line argument in place, the rest of it zeroes, so that ps and
// /proc/PID/cmdline show that (cut to the argument's length) from now on.
void OverwriteArgument(char* argument, std::string_view shown);

// The connection string as an open connection shows it: its provider and the keys above,
// without the password (nor one in a server name in "Data Source"), as database clients
// show theirs.
std::string ShownConnectionString(const ConnectionString& connection);

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_POSTGRES_SERVER_NAME_H_

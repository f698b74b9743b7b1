// Server names as libpq's clients write them, and connection strings mapped to libpq's keys.
#include "platform/postgres/server_name.h"

#include <gtest/gtest.h>

#include "platform/data/connection_string.h"

namespace clientes {
namespace {

TEST(ServerName, IsAUriOrAKeywordListNotAFile) {
  const std::pair<const char*, bool> cases[] = {
      {"postgresql://ana@db.example.org:5433/shop", true},
      {"POSTGRES://db/shop", true},
      {"postgresql:///shop?host=/run/pg", true},
      {"host=/run/pg dbname=shop", true},
      {"  service = tienda", true},
      {"taller.mdb", false},
      {"/tmp/a=b.db", false},
      {"./host=x", false},
      {"postgresql:/shop", false},
      {"", false},
  };
  for (const auto& [name, server] : cases) EXPECT_EQ(IsServerName(name), server) << name;
}

TEST(ServerName, ThePasswordIsTakenOutWhereverItStands) {
  struct Case {
    const char* name;
    const char* without;
    std::optional<std::string> password;
  };
  const Case cases[] = {
      {"postgresql://ana:s%40cr%3Ae@db.example.org:5433/shop?sslmode=require",
       "postgresql://ana@db.example.org:5433/shop?sslmode=require", "s@cr:e"},
      {"postgres://ana:x@h1,h2/shop", "postgres://ana@h1,h2/shop", "x"},
      {"postgresql://ana@db/shop?password=p%26w&sslmode=disable",
       "postgresql://ana@db/shop?sslmode=disable", "p&w"},
      {"postgresql://db/shop?password=only", "postgresql://db/shop", "only"},
      {"postgresql://db:5432/shop", "postgresql://db:5432/shop", std::nullopt},
      {"postgresql://[::1]:5432/shop", "postgresql://[::1]:5432/shop", std::nullopt},
      {"host=/run/pg password='it\\'s a secret' dbname=shop", "host=/run/pg dbname=shop",
       "it's a secret"},
      {"password=abc host=db", "host=db", "abc"},
      {"host=db dbname=shop", "host=db dbname=shop", std::nullopt},
  };
  for (const Case& c : cases) {
    const SplitName split = SplitPassword(c.name);
    EXPECT_EQ(split.without_password, c.without) << c.name;
    EXPECT_EQ(split.password, c.password) << c.name;
  }
}

TEST(ServerName, AConnectionStringsKeysBecomeLibpqsParameters) {
  using Keywords = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* connection;
    Keywords keywords;
    const char* shown;
  };
  const Case cases[] = {
      {"Provider=PostgreSQL;Data Source=db.example.org;Initial Catalog=shop;User ID=ana;"
       "Password=s",
       {{"dbname", ""},
        {"host", "db.example.org"},
        {"dbname", "shop"},
        {"user", "ana"},
        {"password", "s"}},
       "Provider=PostgreSQL;Data Source=db.example.org;Initial Catalog=shop;User ID=ana"},
      {"Provider=PostgreSQL.1;Data Source=db:6432;Initial Catalog=shop",
       {{"dbname", ""}, {"host", "db"}, {"port", "6432"}, {"dbname", "shop"}},
       "Provider=PostgreSQL.1;Data Source=db:6432;Initial Catalog=shop"},
      {"Provider=PostgreSQL;Data Source=\"postgresql://ana:pw@db/shop?sslmode=require\";"
       "User ID=luis",
       {{"dbname", "postgresql://ana:pw@db/shop?sslmode=require"}, {"user", "luis"}},
       "Provider=PostgreSQL;Data Source=postgresql://ana@db/shop?sslmode=require;User ID=luis"},
      {"Provider=PostgreSQL;Data Source=\"host=/run/pg dbname=shop password=pw\"",
       {{"dbname", "host=/run/pg dbname=shop password=pw"}},
       "Provider=PostgreSQL;Data Source=host=/run/pg dbname=shop"},
      {"Provider=PostgreSQL;Data Source=/run/postgresql;Pwd=x",
       {{"dbname", ""}, {"host", "/run/postgresql"}, {"password", "x"}},
       "Provider=PostgreSQL;Data Source=/run/postgresql"},
  };
  for (const Case& c : cases) {
    const ConnectionString parsed = ConnectionString::Parse(c.connection);
    EXPECT_EQ(ParametersOf(parsed).keywords, c.keywords) << c.connection;
    EXPECT_EQ(ShownConnectionString(parsed), c.shown) << c.connection;
  }
  for (const char* provider :
       {"PostgreSQL", "postgresql.1", "PostgreSQL OLE DB Provider", "PGNP.1"}) {
    EXPECT_TRUE(IsPostgresProvider(provider)) << provider;
  }
  EXPECT_FALSE(IsPostgresProvider("Microsoft.ACE.OLEDB.12.0"));
}

}  // namespace
}  // namespace clientes

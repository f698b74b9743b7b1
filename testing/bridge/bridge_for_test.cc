/*
 * Gives each test a fresh automation and error setup. SetUp starts OLE, registers the classes with
 * the PostgreSQL engine and installs an error block that appends each error to one list shared by
 * the process; TearDown resets the error state, removes the launcher and closes OLE.
 */
#include "testing/bridge/bridge_for_test.h"

#include "core/raise.h"
#include "core/value.h"
#include "errors/error_object.h"
#include "errors/launch.h"
#include "platform/ado/register.h"
#include "platform/com/registry.h"
#include "platform/postgres/postgres_server_engine.h"

namespace clientes::testing {
namespace {

std::vector<Reported>& RaisedErrors() {
  static std::vector<Reported> raised;
  return raised;
}

}  // namespace

void BridgeTest::SetUp() {
  com::OleInitialize(nullptr);
  RegisterDataAccessClasses({.server = PostgresServerEngine()});
  // The list is static, so errors of an earlier test would otherwise still be in it.
  RaisedErrors().clear();
  ResetErrorState();
  InstallErrorSystem();
  ErrorBlock(MakeBlock("TEST", [](std::span<Value> args) {
    const ErrorRef error = AsError(args[0]);
    RaisedErrors().push_back({error->SubSystem.Str(), error->Operation.Str(),
                              error->Description.Str(), error->GenCode.Int(),
                              error->SubCode.Int()});
    return Value();
  }));
}

void BridgeTest::TearDown() {
  ResetErrorState();
  InstallErrorLauncher({nullptr, nullptr});
  com::OleUninitialize();
}

const std::vector<Reported>& BridgeTest::Raised() { return RaisedErrors(); }

void BridgeTest::ClearRaised() { RaisedErrors().clear(); }

}  // namespace clientes::testing

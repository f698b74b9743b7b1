/*
 * Runs a body while a program-wide count of open regions is raised, which makes launches throw
 * SequenceBreak, and turns that exception into a call of the recovery.
 */
#include "errors/guarded.h"

#include "core/raise.h"
#include "errors/error_state.h"

namespace clientes {

namespace {

class RegionScope {
 public:
  RegionScope() noexcept { ++TheErrorState().guarded_regions; }
  ~RegionScope() { --TheErrorState().guarded_regions; }
  RegionScope(const RegionScope&) = delete;
  RegionScope& operator=(const RegionScope&) = delete;
};

}  // namespace

bool InGuardedRegion() noexcept { return TheErrorState().guarded_regions > 0; }

Value Guarded(const std::function<Value()>& body,
              const std::function<Value(const ErrorRef&)>& recover) {
  ErrorRef caught;
  {
    // Closes with this inner block, so the count is lowered again before 'recover' runs.
    RegionScope region;
    try {
      return body();
    } catch (const SequenceBreak& to_region) {
      caught = AsError(to_region.error);
    }
  }
  return recover(caught);
}

}  // namespace clientes

/*
 * Keeps two process-wide tables, creatable classes and running objects, beside a count of
 * initialisations. A class travels from RegisterClass into its table, and CoCreateInstance later
 * finds it by CLSID and runs its factory; ProgIDs serve only to look up a CLSID first. Running
 * objects enter and leave by token but are fetched by CLSID. The final OleUninitialize empties the
 * running table and leaves the classes registered, so a later OleInitialize can use them again.
 */
#include "platform/com/registry.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/process_state.h"
#include "platform/com/text_conversion.h"

namespace clientes::com {
namespace {

// RegisterClass keeps both the ProgID and the CLSID unique across the table, so a search by either
// has at most one match.
struct RegisteredClass {
  std::u16string upper_progid;
  CLSID clsid;
  ClassFactory factory;
};

// Several entries may share a CLSID; only the token tells them apart.
struct RunningObject {
  uint32_t token;
  CLSID clsid;
  ComPtr<IUnknown> object;
};

struct Registry {
  std::vector<RegisteredClass> classes;
  std::vector<RunningObject> running;
  // Not reset by OleUninitialize, so a token from an earlier session does not match an entry made
  // soon after the next OleInitialize.
  uint32_t next_token = 1;
  int initialisations = 0;
};

// Process-wide (core/process_state.h), and never destroyed, so that objects released late
// (at exit) find it intact.
Registry& TheRegistry() { return LastingProcessWide<Registry>(); }

// Changes only a to z, independent of locale: "Test.Connection" becomes "TEST.CONNECTION", while
// accented letters stay as they are and must match exactly.
std::u16string UpperAscii(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

bool IsInitialised() { return TheRegistry().initialisations > 0; }

}  // namespace

HRESULT RegisterClass(std::string_view progid, const CLSID& clsid, ClassFactory factory) {
  if (progid.empty() || !factory) return E_INVALIDARG;
  auto& classes = TheRegistry().classes;
  std::u16string upper = UpperAscii(Utf8ToUtf16(progid));
  // One registration can displace two classes: with A bound to X and B bound to Y, registering A
  // with Y removes both entries and leaves a single new one.
  std::erase_if(classes, [&](const RegisteredClass& entry) {
    return entry.clsid == clsid || entry.upper_progid == upper;
  });
  classes.push_back({std::move(upper), clsid, std::move(factory)});
  return S_OK;
}

HRESULT UnregisterClass(const CLSID& clsid) {
  auto removed = std::erase_if(TheRegistry().classes,
                               [&](const RegisteredClass& entry) { return entry.clsid == clsid; });
  return removed == 0 ? REGDB_E_CLASSNOTREG : S_OK;
}

HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* clsid) {
  if (progid == nullptr || clsid == nullptr) return E_INVALIDARG;
  // Stored names were folded when registered, so only the query needs folding here. An empty query
  // finds nothing, because RegisterClass refuses empty ProgIDs.
  const std::u16string upper = UpperAscii(progid);
  for (const RegisteredClass& entry : TheRegistry().classes) {
    if (entry.upper_progid == upper) {
      *clsid = entry.clsid;
      return S_OK;
    }
  }
  *clsid = IID_NULL;
  return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid) {
  if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
  std::optional<GUID> guid = GuidFromString(text);
  *clsid = guid.value_or(IID_NULL);
  return guid ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The checks run in a fixed order, and *object is already nullptr, so each refusal below leaves
  // the caller with a null pointer.
  if (!IsInitialised()) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  // CLSCTX_SERVER is 21, that is 1 + 4 + 16, so one of those bits is enough. Which one is set
  // makes no difference to the lookup.
  if ((context & CLSCTX_SERVER) == 0) return E_INVALIDARG;
  const auto& classes = TheRegistry().classes;
  auto found = std::find_if(classes.begin(), classes.end(),
                            [&](const RegisteredClass& entry) { return entry.clsid == clsid; });
  if (found == classes.end()) return REGDB_E_CLASSNOTREG;
  // A copy: the factory may register or unregister classes while it runs.
  ClassFactory factory = found->factory;
  HRESULT hr = factory(iid, object);
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

HRESULT RegisterActiveObject(IUnknown* object, const CLSID& clsid, uint32_t /*flags*/,
                             uint32_t* token) {
  if (object == nullptr || token == nullptr) return E_INVALIDARG;
  if (!IsInitialised()) return CO_E_NOTINITIALIZED;
  Registry& registry = TheRegistry();
  *token = registry.next_token++;
  // The table takes its own reference, so the caller may drop its own and the object stays alive
  // until it is revoked.
  registry.running.push_back({*token, clsid, ComPtr<IUnknown>::Retain(object)});
  return S_OK;
}

HRESULT RevokeActiveObject(uint32_t token, void* /*reserved*/) {
  auto& running = TheRegistry().running;
  auto found = std::find_if(running.begin(), running.end(),
                            [&](const RunningObject& entry) { return entry.token == token; });
  if (found == running.end()) return E_INVALIDARG;
  // Released after the entry is gone, in case the object's destructor revokes others.
  ComPtr<IUnknown> object = std::move(found->object);
  running.erase(found);
  return S_OK;
}

HRESULT GetActiveObject(const CLSID& clsid, void* /*reserved*/, IUnknown** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!IsInitialised()) return CO_E_NOTINITIALIZED;
  const auto& running = TheRegistry().running;
  // Searches from the newest entry backwards, so a later registration hides an earlier one of the
  // same CLSID until it is revoked.
  auto found = std::find_if(running.rbegin(), running.rend(),
                            [&](const RunningObject& entry) { return entry.clsid == clsid; });
  if (found == running.rend()) return MK_E_UNAVAILABLE;
  *object = found->object.Copy().Detach();
  return S_OK;
}

HRESULT OleInitialize(void* /*reserved*/) {
  // Tests the count before the increment: 0 becomes 1 with S_OK, 1 becomes 2 with S_FALSE. Both
  // calls count and need their own OleUninitialize.
  return TheRegistry().initialisations++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
  Registry& registry = TheRegistry();
  if (registry.initialisations == 0) return;
  // The count reaches zero before any object is released, so a destructor that calls
  // CoCreateInstance or GetActiveObject gets CO_E_NOTINITIALIZED.
  if (--registry.initialisations > 0) return;
  // Released outside the table, in case a destructor touches it.
  std::vector<RunningObject> left = std::move(registry.running);
  registry.running.clear();
}

}  // namespace clientes::com

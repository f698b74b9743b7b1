// The class registry, the running-object table and the OLE initialisation count: how
// objects are found and created by ProgID or CLSID.
//
// RegisterClass binds a ProgID (matched without regard to ASCII case) and a CLSID to a
// factory. CoCreateInstance asks the factory for a new object's interface. The running-
// object table holds one reference on each registered object until it is revoked (or until
// the last OleUninitialize, which revokes everything left). CoCreateInstance,
// GetActiveObject and RegisterActiveObject need OLE initialised (CO_E_NOTINITIALIZED
// otherwise); the name lookups and RegisterClass do not. Process-wide state, one thread,
// unguarded.
#ifndef CLIENTES_PLATFORM_COM_REGISTRY_H_
#define CLIENTES_PLATFORM_COM_REGISTRY_H_

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/interfaces.h"

namespace clientes::com {

// Makes a new object and stores its interface `iid` in *object with one reference, as
// QueryInterface does; returns the HRESULT CoCreateInstance passes on.
using ClassFactory = std::function<HRESULT(const IID& iid, void** object)>;

// The factory for a class T made by its constructor from copies of `args`.
template <class T, class... Args>
ClassFactory FactoryOf(Args... args) {
  return [args...](const IID& iid, void** object) {
    return MakeCom<T>(args...)->QueryInterface(iid, object);
  };
}

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 1;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 4;
inline constexpr uint32_t CLSCTX_REMOTE_SERVER = 16;
inline constexpr uint32_t CLSCTX_SERVER = 21;

inline constexpr uint32_t ACTIVEOBJECT_STRONG = 0;

// Binds `progid` and `clsid` to `factory`, replacing any class registered under either.
// E_INVALIDARG for an empty ProgID or no factory.
HRESULT RegisterClass(std::string_view progid, const CLSID& clsid, ClassFactory factory);

// Forgets the class `clsid`; REGDB_E_CLASSNOTREG when none is registered.
HRESULT UnregisterClass(const CLSID& clsid);

// The CLSID registered for `progid`: CO_E_CLASSSTRING when none is, E_INVALIDARG for
// nullptr arguments.
HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* clsid);

// The CLSID written in braced text form: CO_E_CLASSSTRING for any other text,
// E_INVALIDARG for nullptr arguments. Does not consult the registry.
HRESULT CLSIDFromString(const OLECHAR* text, CLSID* clsid);

// A new object of class `clsid`, interface `iid` in *object (nullptr on failure).
// E_POINTER for a nullptr `object`; CO_E_NOTINITIALIZED; CLASS_E_NOAGGREGATION when
// `outer` is given; E_INVALIDARG when `context` names no server (CLSCTX_SERVER bits);
// REGDB_E_CLASSNOTREG for an unknown class; else what the factory answers.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** object);

// Enters `object` in the running-object table under `clsid`, holding a reference to it;
// *token identifies the entry for RevokeActiveObject. E_INVALIDARG for nullptr arguments.
HRESULT RegisterActiveObject(IUnknown* object, const CLSID& clsid, uint32_t flags, uint32_t* token);

// Removes the entry and releases its reference; E_INVALIDARG for an unknown token.
HRESULT RevokeActiveObject(uint32_t token, void* reserved);

// The most recently registered running object of `clsid`, with an added reference, in
// *object; MK_E_UNAVAILABLE when none runs.
HRESULT GetActiveObject(const CLSID& clsid, void* reserved, IUnknown** object);

// Counted initialisation: S_OK the first time, S_FALSE when already initialised.
HRESULT OleInitialize(void* reserved);
// Undoes one OleInitialize; the last one also revokes every running object. Extra calls
// are ignored.
void OleUninitialize();

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_REGISTRY_H_

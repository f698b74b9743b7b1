// The object interfaces: IUnknown, IDispatch and IEnumVARIANT, with the call structures of
// IDispatch::Invoke (DISPPARAMS, EXCEPINFO) and its constants.
//
// Reference counting: every interface pointer handed out (by QueryInterface, a factory, an
// out parameter or a VARIANT) carries one reference that its receiver must Release once.
// AddRef and Release return the new count (for diagnostics only). Objects are destroyed by
// their last Release, never by delete. Interfaces are abstract classes; each names its
// identifier as kIid and the interface it extends as Base, which ComObject uses to answer
// QueryInterface. One thread: none of this is guarded.
#ifndef CLIENTES_PLATFORM_COM_INTERFACES_H_
#define CLIENTES_PLATFORM_COM_INTERFACES_H_

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace clientes::com {

using DISPID = int32_t;

inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// Arguments of one Invoke. rgvarg holds cArgs VARIANTs in reverse order: rgvarg[0] is the
// last argument the caller wrote, rgvarg[cArgs - 1] the first. The first cNamedArgs of
// them are named by rgdispidNamedArgs (a property put names rgvarg[0] DISPID_PROPERTYPUT).
// The caller owns everything here; the callee may change only by-reference slots.
struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  uint32_t cArgs;
  uint32_t cNamedArgs;
};

// What a server tells about its failure when Invoke returns DISP_E_EXCEPTION. The BSTRs
// are the caller's to free once filled; ClearExcepInfo frees them and zeroes the rest.
struct EXCEPINFO {
  uint16_t wCode;
  uint16_t wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  uint32_t dwHelpContext;
  SCODE scode;
};

void ClearExcepInfo(EXCEPINFO* info) noexcept;

class IUnknown {
 public:
  using Base = void;
  static constexpr const IID& kIid = IID_IUnknown;

  // On success *object holds the interface `iid` with one added reference; otherwise
  // E_NOINTERFACE and *object is nullptr. E_POINTER when `object` is nullptr.
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IDispatch : public IUnknown {
 public:
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IDispatch;

  // Number of type descriptions the object offers; objects of this layer may answer
  // E_NOTIMPL.
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;

  // Maps names[0] (a member) and names[1..count-1] (its parameters) to DISPIDs, for
  // `iid` IID_NULL. An unknown name gets DISPID_UNKNOWN and the call DISP_E_UNKNOWNNAME;
  // another iid gives DISP_E_UNKNOWNINTERFACE.
  virtual HRESULT GetIDsOfNames(const IID& iid, const OLECHAR* const* names, uint32_t count,
                                LCID lcid, DISPID* dispids) = 0;

  // Calls member `dispid` as `flags` says (DISPATCH_*; METHOD|PROPERTYGET lets the object
  // choose). `result` may be nullptr (puts pass none); when given, it is initialised by the
  // caller and receives the result, which the caller then owns. `excepinfo` and `arg_error`
  // may be nullptr; on DISP_E_EXCEPTION the object fills *excepinfo, and on
  // DISP_E_TYPEMISMATCH or DISP_E_PARAMNOTFOUND it sets *arg_error to the rgvarg index of
  // the offending argument.
  virtual HRESULT Invoke(DISPID dispid, const IID& iid, LCID lcid, uint16_t flags,
                         DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepinfo,
                         uint32_t* arg_error) = 0;
};

class IEnumVARIANT : public IUnknown {
 public:
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IEnumVARIANT;

  // Copies up to `count` next elements into items[0..] (each an initialised VARIANT that
  // the caller then owns) and *fetched (may be nullptr) to how many; S_OK when all
  // `count` were fetched, S_FALSE when the sequence ended first.
  virtual HRESULT Next(uint32_t count, VARIANT* items, uint32_t* fetched) = 0;
  // Skips `count` elements: S_OK, or S_FALSE when the sequence ended first.
  virtual HRESULT Skip(uint32_t count) = 0;
  virtual HRESULT Reset() = 0;
  // A new enumerator over the same sequence at the same position.
  virtual HRESULT Clone(IEnumVARIANT** copy) = 0;
};

}  // namespace clientes::com

#endif  // CLIENTES_PLATFORM_COM_INTERFACES_H_

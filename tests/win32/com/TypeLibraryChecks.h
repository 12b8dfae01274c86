// Checks of a loaded type library against the hand-written tables, shared by the suite that
// reads the compiled .tlb and the one that reads it back from Vantry.dll and its objects.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <vector>

#include "InterfaceTables.h"

namespace vantry::comtest {

// Library Vantry 1.0, lcid 0x409, Win32, two interfaces and two classes, no help strings.
void expectLibrary(ITypeLib* library);

// A dual, hidden, non-extensible, automation-compatible interface deriving from stdole2's
// IDispatch, both of its halves member by member against `members`.
void expectDualInterface(ITypeLib* library, REFIID iid, const wchar_t* name,
                         const std::vector<Member>& members);

// The virtual-table half: HRESULT members in slots 7.., parameters and [out, retval] result.
void expectVtableMembers(ITypeInfo* info, const std::vector<Member>& members);

// The dispatch half, as scripts see it: dispatch ids, kinds, parameters, the result type.
void expectDispatchMembers(ITypeInfo* info, const std::vector<Member>& members);

// A creatable class whose default interface is `iid`.
void expectCoclass(ITypeLib* library, REFCLSID clsid, const wchar_t* name, REFIID iid);

}  // namespace vantry::comtest

// Calls that no script can make but any C++ or other late-bound client can: DISPPARAMS
// without their arrays, and arguments that refer through a null pointer at some depth or
// through a variable to another variable. The dispatch and client suites both run them; every
// one must come back as an error and leave the object usable.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <string>
#include <vector>

namespace vantry::hostile {

enum class Kind { Short, ShortInOut, String, Variant };

// A member as these calls see it: its dispatch id and its parameters' kinds in order.
struct Shape {
    const char* name;
    DISPID id;
    std::vector<Kind> params;
};

// The members whose parameters cover every kind: of DBInterface, and of ZelvanInfo.
const std::vector<Shape>& dbInterfaceShapes();
const std::vector<Shape>& zelvanInfoShapes();

// What is wrong with the call.
enum class Fault {
    NoParams,           // DISPPARAMS itself null
    NoArgArray,         // cArgs > 0, rgvarg null
    NoNamedIds,         // cNamedArgs > 0, rgdispidNamedArgs null
    MoreNamedThanArgs,  // cNamedArgs > cArgs
    Argument,           // one argument, as `depth`, `leafType` and `leafNull` say
    NullValue,          // one argument whose value is a null array, object or record, by
                        // value or behind a sound reference (`leafType`, at `depth` 0 or 1)
};

struct Form {
    std::string label;
    const Shape* shape;
    Fault fault;
    size_t param = 0;    // Argument: the parameter that carries it
    int depth = 0;       // variables in front of the leaf: 0, 1 (a variable) or 2 (a variable to a variable)
    VARTYPE leafType = VT_EMPTY;  // the leaf is VT_BYREF|leafType, or a plain short when !leafNull
    bool leafNull = true;
    UINT argIndex() const;  // the argument's index in rgvarg
    Kind kind() const { return shape->params[param]; }
};

// Every form for every parameter of `shapes`, and the DISPPARAMS faults for each member.
std::vector<Form> hostileForms(const std::vector<Shape>& shapes);

// Sound calls whose values hold a null pointer of their own (Nothing, an array or a record
// that is not there), for every parameter: no error is owed, but nothing may fault on them.
std::vector<Form> nullValueForms(const std::vector<Shape>& shapes);

// The arguments of one form, with sound values in the parameters that do not carry the
// fault: page and handle 0, the text "A.MODE". The storage lives as long as the call.
class HostileCall {
public:
    explicit HostileCall(const Form& form);
    ~HostileCall();
    HostileCall(const HostileCall&) = delete;
    HostileCall& operator=(const HostileCall&) = delete;

    DISPPARAMS* params() { return form_.fault == Fault::NoParams ? nullptr : &params_; }
    UINT argCount() const { return static_cast<UINT>(form_.shape->params.size()); }

private:
    const Form& form_;
    VARIANTARG args_[9];
    VARIANT chain_[2];  // the variables behind the argument, the leaf last
    void* nullValue_ = nullptr;  // what a reference to a null value points at
    short shorts_[9] = {};
    DISPID named_[10] = {};
    BSTR text_;
    DISPPARAMS params_{};
};

// A call as a script makes it (method or property get, with result, EXCEPINFO and argErr),
// through IDispatch::Invoke or another Invoke of the same signature without riid and lcid.
using Invoker = std::function<HRESULT(DISPID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)>;
struct Outcome {
    HRESULT hr;
    UINT argErr;        // 0xDEAD when left alone
    bool resultEmpty;   // the result VARIANT as it was handed in
    SCODE scode;        // EXCEPINFO's, for DISP_E_EXCEPTION
};
Outcome invokeForm(const Invoker& invoke, const Form& form);
Outcome invokeForm(IDispatch* object, const Form& form);

}  // namespace vantry::hostile

/*
 * Builds malformed and null-bearing dispatch calls and runs them. Shape tables give the members,
 * two generators expand them into one Form for each fault and parameter, and HostileCall turns a
 * Form into real DISPPARAMS whose pointers lead into its own storage. invokeForm keeps that
 * storage alive across the call and reduces the answer to an Outcome. Forms point back at their
 * shapes, so the shapes must outlive them.
 */
#include "HostileCalls.h"

#include <cstdio>
#include <cstring>

namespace vantry::hostile {

const std::vector<Shape>& dbInterfaceShapes() {
    // Static storage keeps the address of each Shape valid for the Form objects that hold it.
    static const std::vector<Shape> shapes = {
        {"HandleCnt", 0x68030000, {Kind::ShortInOut}},
        {"RetTagName", 0x6003000D, {Kind::ShortInOut, Kind::ShortInOut}},
        {"ClearDBBuf", 0x60030018, {Kind::ShortInOut}},
        {"GetTag", 0x60030019, {Kind::Short, Kind::Short}},
        {"DBConnect", 0x60030005, {Kind::String}},
        {"MoveTags", 0x60030025, {Kind::Variant, Kind::Variant, Kind::Short, Kind::Short}},
        {"DebugAssert", 0x6003002F, {Kind::Variant}},
    };
    return shapes;
}

const std::vector<Shape>& zelvanInfoShapes() {
    static const std::vector<Shape> shapes = {
        {"NodeNum", 0x60030005, {Kind::Short}},
        {"NumDataSources", 0x60030000, {Kind::String}},
        {"DebugAssert", 0x6003000A, {Kind::Variant}},
    };
    return shapes;
}

// DISPPARAMS lists arguments last to first, so parameter 0 of four sits at index 3 and parameter 3
// at index 0.
UINT Form::argIndex() const { return static_cast<UINT>(shape->params.size() - 1 - param); }

namespace {

// Each type is combined with VT_BYREF and a null pointer. VT_VARIANT among them gives a reference
// to a variable that is not there.
constexpr VARTYPE kLeafTypes[] = {VT_I2,      VT_I4,       VT_R4,      VT_R8,     VT_CY,   VT_DATE,
                                  VT_BSTR,    VT_ERROR,    VT_BOOL,    VT_VARIANT, VT_DISPATCH, VT_UNKNOWN,
                                  VT_DECIMAL, VT_UI1,      VT_ARRAY | VT_VARIANT, VT_RECORD, 0x7FFF};

std::string typeName(VARTYPE vt) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", vt);
    return text;
}

}  // namespace

// Each parameter yields 52 forms: 17 leaf types at three depths, and one double reference to a
// sound short. Each member with parameters adds four DISPPARAMS faults, so GetTag with two
// parameters gives 108.
std::vector<Form> hostileForms(const std::vector<Shape>& shapes) {
    static const char* const kDepths[] = {"", "variable -> ", "variable -> variable -> "};
    std::vector<Form> forms;
    for (const Shape& s : shapes) {
        const std::string member = s.name;
        // Without parameters a null array is no fault, and one named argument would already exceed
        // the argument count, which is the separate form below.
        if (!s.params.empty()) {
            forms.push_back({member + ": no argument array", &s, Fault::NoArgArray});
            forms.push_back({member + ": named arguments without their ids", &s, Fault::NoNamedIds});
        }
        forms.push_back({member + ": no DISPPARAMS", &s, Fault::NoParams});
        forms.push_back({member + ": more named arguments than arguments", &s, Fault::MoreNamedThanArgs});
        for (size_t p = 0; p < s.params.size(); ++p) {
            const std::string where = member + " parameter " + std::to_string(p + 1) + ": ";
            for (int depth = 0; depth < 3; ++depth) {
                for (VARTYPE vt : kLeafTypes) {
                    Form f{where + kDepths[depth] + "null BYREF|" + typeName(vt), &s, Fault::Argument, p, depth, vt};
                    forms.push_back(f);
                }
            }
            // Nothing is null in this form. What it tests is the variable that refers to another
            // variable.
            Form f{where + kDepths[2] + "short 1", &s, Fault::Argument, p, 2, VT_I2, false};
            forms.push_back(f);
        }
    }
    return forms;
}

// Each parameter yields 17 forms: six types by value and six behind a variable, but only five
// behind a typed reference.
std::vector<Form> nullValueForms(const std::vector<Shape>& shapes) {
    static const VARTYPE kNullValues[] = {VT_DISPATCH, VT_UNKNOWN, VT_ARRAY | VT_VARIANT, VT_ARRAY | VT_I2,
                                          VT_RECORD, VT_BSTR};
    std::vector<Form> forms;
    for (const Shape& s : shapes) {
        for (size_t p = 0; p < s.params.size(); ++p) {
            const std::string where = std::string(s.name) + " parameter " + std::to_string(p + 1) + ": ";
            for (VARTYPE vt : kNullValues) {
                forms.push_back({where + "null " + typeName(vt), &s, Fault::NullValue, p, 0, vt});
                // A record's VARIANT holds two pointers, its data and its type information, so a
                // single reference to a null pointer cannot express it.
                if (vt != VT_RECORD)
                    forms.push_back({where + "BYREF -> null " + typeName(vt), &s, Fault::NullValue, p, 0,
                                     static_cast<VARTYPE>(VT_BYREF | vt)});
                forms.push_back({where + "variable -> null " + typeName(vt), &s, Fault::NullValue, p, 1, vt});
            }
        }
    }
    return forms;
}

// Fills every parameter with a sound value first, then damages only what the form names. The form
// is held by reference and must outlive this object. The fixed arrays allow at most nine
// parameters.
HostileCall::HostileCall(const Form& form) : form_(form), text_(::SysAllocString(L"A.MODE")) {
    const size_t count = form.shape->params.size();
    for (size_t p = 0; p < count; ++p) {
        // Filled from the back, as rgvarg requires: with four parameters, parameter 0 goes to
        // args_[3].
        VARIANTARG& a = args_[count - 1 - p];
        ::VariantInit(&a);
        switch (form.shape->params[p]) {
        case Kind::ShortInOut:
            V_VT(&a) = VT_BYREF | VT_I2;
            V_I2REF(&a) = &shorts_[p];
            break;
        case Kind::Short:
            V_VT(&a) = VT_I2;
            V_I2(&a) = 0;
            break;
        case Kind::String:
        case Kind::Variant:
            V_VT(&a) = VT_BSTR;
            V_BSTR(&a) = text_;
            break;
        }
    }
    params_.cArgs = static_cast<UINT>(count);
    params_.rgvarg = count ? args_ : nullptr;
    switch (form.fault) {
    case Fault::NoParams:
        break;
    case Fault::NoArgArray:
        params_.rgvarg = nullptr;
        break;
    case Fault::NoNamedIds:
        // The pointer to the ids is still null from the initialisation of params_.
        params_.cNamedArgs = 1;
        break;
    case Fault::MoreNamedThanArgs:
        // With two arguments this claims three named ones and supplies ids 0, 1 and 2, so the id
        // array itself is readable and only the count is wrong. named_ has one slot more than
        // args_ for this.
        params_.cNamedArgs = static_cast<UINT>(count + 1);
        for (size_t i = 0; i <= count; ++i) named_[i] = static_cast<DISPID>(i);
        params_.rgdispidNamedArgs = named_;
        break;
    case Fault::Argument:
    case Fault::NullValue: {
        // At depth 0 the leaf is the argument itself, otherwise the last variable used: chain_[0]
        // at depth 1, chain_[1] at depth 2.
        VARIANT& leaf = form.depth == 0 ? args_[form.argIndex()] : chain_[form.depth - 1];
        if (form.fault == Fault::NullValue) {
            // Overwriting an argument that held text_ leaks nothing, since the destructor frees
            // the string through the member.
            std::memset(&leaf, 0, sizeof leaf);  // every pointer of the value null, a record's both
            V_VT(&leaf) = form.leafType;
            if (form.leafType & VT_BYREF) V_BYREF(&leaf) = &nullValue_;
        } else if (form.leafNull) {
            V_VT(&leaf) = VT_BYREF | form.leafType;
            V_BYREF(&leaf) = nullptr;
        } else {
            V_VT(&leaf) = VT_I2;
            V_I2(&leaf) = 1;
        }
        // Each variable refers to the next one in, the last to the leaf.
        for (int d = form.depth - 1; d >= 0; --d) {
            // At depth 2, chain_[0] is first made to refer to the leaf in chain_[1], then the
            // argument to chain_[0]. At depth 0 the loop does not run and the leaf stays in the
            // argument.
            VARIANT& outer = d == 0 ? args_[form.argIndex()] : chain_[d - 1];
            V_VT(&outer) = VT_BYREF | VT_VARIANT;
            V_VARIANTREF(&outer) = &chain_[d];
        }
        break;
    }
    }
}

// Several arguments may share this one string, so it is freed once here and the arguments are
// never cleared one by one.
HostileCall::~HostileCall() { ::SysFreeString(text_); }

Outcome invokeForm(const Invoker& invoke, const Form& form) {
    HostileCall call(form);
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO exception{};
    UINT argErr = 0xDEAD;
    const HRESULT hr = invoke(form.shape->id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, call.params(), &result,
                              &exception, &argErr);
    // Has to be read before VariantClear, which sets the type to VT_EMPTY whatever the call
    // returned.
    const bool resultEmpty = V_VT(&result) == VT_EMPTY;
    ::VariantClear(&result);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrHelpFile);
    return {hr, argErr, resultEmpty, exception.scode};
}

Outcome invokeForm(IDispatch* object, const Form& form) {
    return invokeForm(
        [object](DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argErr) {
            return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, params, result, exception, argErr);
        },
        form);
}

}  // namespace vantry::hostile

// A block of fields that most payments never set, made when one of them is first given a value. A binder
// holds tens of thousands of payments, and a text field costs its size whether it is set or not: fields
// kept here cost one pointer per payment until a value comes. Reading an unmade block reads the fields'
// defaults (one shared, never written block), so a getter answers exactly what a field of its own would.
// Payments are not copied as objects (copies go through the archive), so the block is owned, not shared.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>

template <class Fields> class PaymentRareFields
{
public:
    const Fields& read() const { return fields_ ? *fields_ : defaults(); }
    Fields& write()
    {
        if (!fields_)
            fields_ = std::make_unique<Fields>();
        return *fields_;
    }
    bool isMade() const { return bool(fields_); }

    // Sets the field, making the block only for a value that is not the field's default.
    template <class Value> void set(Value Fields::*field, const std::type_identity_t<Value>& value)
    {
        if (fields_)
            (*fields_).*field = value;
        else if (!isDefault(value))
            write().*field = value;
    }

private:
    static const Fields& defaults()
    {
        static const Fields none{};
        return none;
    }
    // Absent optionals, null texts, dates and images, empty lists.
    template <class Value> static bool isDefault(const Value& value)
    {
        if constexpr (requires { value.has_value(); })
            return !value.has_value();
        else if constexpr (requires { value.isNull(); })
            return value.isNull();
        else
            return value.isEmpty();
    }

    std::unique_ptr<Fields> fields_;
};

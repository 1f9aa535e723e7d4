#pragma once
// Arguments of the records' copyWith.
//
// A copy changes only what it is given. A copyWith with many optional changes takes
// one struct of them, each change named at the call site:
//
//   TenantConfig::Cambios c;
//   c.nombreComercial = nombre;
//   c.logoUrl = qx::nulo;
//   config.copyWith(c);
//
// (Designated initialisers that leave members out trip g++ 12's
// -Wmissing-field-initializers, so the struct is filled member by member.)
//
// - A field that can never be empty is a std::optional<T> in the struct: left out
//   (std::nullopt) keeps the current value.
// - A field that may be empty (std::optional<T> in the record) is an Opcional<T>: left
//   out keeps the current value, `qx::nulo` empties it, a value replaces it. Passing
//   "none" and passing nothing are different things, and the type keeps them apart.

#include <optional>
#include <type_traits>
#include <utility>

namespace qx {

// The explicit "no value" of a copyWith argument.
struct Nulo {
    explicit constexpr Nulo(int) {}
};
inline constexpr Nulo nulo{0};

template <typename T> class Opcional {
public:
    // Not given: the copy keeps the current value.
    constexpr Opcional() = default;
    // Given as empty: the copy has no value.
    constexpr Opcional(Nulo) : dado_(true) {}
    // Given with a value.
    template <typename U = T>
    requires(
        std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Opcional> &&
        !std::is_same_v<std::remove_cvref_t<U>, Nulo> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
        !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>) constexpr Opcional(U &&valor)
        : dado_(true), valor_(T(std::forward<U>(valor))) {}

    // An optional value passed on as it is: none empties the field.
    static Opcional tal(std::optional<T> valor) {
        Opcional o;
        o.dado_ = true;
        o.valor_ = std::move(valor);
        return o;
    }
    // An optional value that only counts when there is one: none keeps the field.
    static Opcional siHay(std::optional<T> valor) {
        return valor ? tal(std::move(valor)) : Opcional();
    }

    constexpr bool dado() const { return dado_; }
    // The field after the copy.
    std::optional<T> aplicar(const std::optional<T> &actual) const {
        return dado_ ? valor_ : actual;
    }

private:
    bool dado_ = false;
    std::optional<T> valor_;
};

// The field after the copy, for a field that can never be empty.
template <typename T> T aplicar(const std::optional<T> &cambio, const T &actual) {
    return cambio ? *cambio : actual;
}

}  // namespace qx

/*
 * Makes and checks identifier texts. Both makers let QUuid compute the 128 bits and then share one
 * local formatter, so random and name-based ids come out in the same form. The name-based maker
 * runs the checker on its namespace first. No state is kept between calls.
 */
#include "core/util/uuid.h"

#include <QByteArray>
#include <QUuid>

#include <cstdint>
#include <stdexcept>

namespace qx {

namespace {

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case, written straight from the fields
// (ids are made for every imported row).
std::string texto(const QUuid &u) {
    static constexpr char kHex[] = "0123456789abcdef";
    // The 36 dashes are there from the start: each field overwrites its own digits and p then
    // steps over the dash that follows.
    std::string t(36, '-');
    size_t p = 0;
    // Fills a field from its last digit backwards, because the low four bits come off first; 0x1f
    // in 4 digits gives "001f", leading zeros included.
    auto escribir = [&](std::uint64_t v, int cifras) {
        for (int i = cifras - 1; i >= 0; --i) {
            t[p + size_t(i)] = kHex[v & 0xF];
            v >>= 4;
        }
        p += size_t(cifras) + 1;  // and the dash after
    };
    escribir(u.data1, 8);
    escribir(u.data2, 4);
    escribir(u.data3, 4);
    escribir((std::uint64_t(u.data4[0]) << 8) | u.data4[1], 4);
    std::uint64_t nodo = 0;
    for (int i = 2; i < 8; ++i) nodo = (nodo << 8) | u.data4[i];
    escribir(nodo, 12);
    return t;
}

}  // namespace

std::string nuevoUuid() { return texto(QUuid::createUuid()); }

bool esUuid(std::string_view t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::string uuidV5(std::string_view espacio, std::string_view nombre) {
    // QUuid reads a text it cannot parse as the null UUID, so without this check a mistyped
    // namespace would still yield ids.
    if (!esUuid(espacio))
        throw std::invalid_argument("Espacio de nombres UUID no válido: " + std::string(espacio));
    const QUuid ns(QAnyStringView(QLatin1StringView(espacio.data(), qsizetype(espacio.size()))));
    return texto(
        QUuid::createUuidV5(ns, QByteArray::fromRawData(nombre.data(), qsizetype(nombre.size()))));
}

}  // namespace qx

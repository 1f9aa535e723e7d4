#include "core/util/uuid.h"

#include <QByteArray>
#include <QUuid>

#include <stdexcept>

namespace qx {

namespace {

std::string texto(const QUuid &u) {
    return u.toString(QUuid::WithoutBraces).toStdString();  // lower case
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
    if (!esUuid(espacio))
        throw std::invalid_argument("Espacio de nombres UUID no válido: " + std::string(espacio));
    const QUuid ns(QAnyStringView(QLatin1StringView(espacio.data(), qsizetype(espacio.size()))));
    return texto(
        QUuid::createUuidV5(ns, QByteArray::fromRawData(nombre.data(), qsizetype(nombre.size()))));
}

}  // namespace qx

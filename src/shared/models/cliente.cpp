/*
 * Maps a client to and from its row, and normalises and checks Spanish tax numbers. validarNif
 * first reduces the text with nifCanonico, then lets the length and the first character choose
 * between the DNI letter and the CIF digit sum. The check helpers do not test their input
 * themselves: they rely on validarNif having confirmed the nine characters and the digits.
 */
#include "shared/models/cliente.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/filas.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace qx {

std::string Cliente::nombreMostrar() const {
    return nombreComercial && !nombreComercial->empty() ? *nombreComercial : nombre;
}

namespace {

// The field of a `clientes` column, for the columns named otherwise.
std::string campoCliente(std::string_view columna) {
    if (columna == "telefono1") return "telefono";
    if (columna == "custom_fields") return "camposExtra";
    if (columna == "created_at") return "fechaAlta";
    return camelDeColumna(columna);
}

}  // namespace

Cliente Cliente::fromRow(const Json &row) {
    Cliente c;
    nombrandoCampos(
        [&] {
            c.id = idDeFila(row);  // a row that is not an object is refused here
            c.nombre = leerTexto(row, "nombre", c.nombre);
            c.nombreComercial = leerTexto(row, "nombre_comercial");
            c.nif = leerTexto(row, "nif");
            c.email = leerTexto(row, "email");
            c.telefono = leerTexto(row, "telefono1");
            c.telefono2 = leerTexto(row, "telefono2");
            c.direccion = leerTexto(row, "direccion");
            c.cp = leerTexto(row, "cp");
            c.poblacion = leerTexto(row, "poblacion");
            c.provincia = leerTexto(row, "provincia");
            c.notas = leerTexto(row, "notas");
            // Without a created_at the client keeps the current time it was built with; toRow does
            // not write this column back.
            if (auto f = leerFecha(row, "created_at")) c.fechaAlta = f->toLocalTime();
            c.activo = leerBool(row, "activo", c.activo);
            c.esProveedor = leerBool(row, "es_proveedor", c.esProveedor);
            const Json *extra = buscarClave(row, "custom_fields");
            // Null is skipped so that camposExtra stays the empty object it starts as.
            if (extra && !extra->is_null()) c.camposExtra = comoObjeto(*extra, "custom_fields");
        },
        &campoCliente);
    return c;
}

Json Cliente::toRow(const std::string &empresaId) const {
    // An unset field becomes an explicit null, so the column is present in the row even when it
    // has no value.
    auto opt = [](const std::optional<std::string> &v) { return v ? Json(*v) : Json(); };
    // The 16 matches the number of columns added below.
    Json f = objetoPara(16);
    anadirNueva(f, "id", id);
    anadirNueva(f, "empresa_id", empresaId);
    anadirNueva(f, "nombre", nombre);
    anadirNueva(f, "nombre_comercial", opt(nombreComercial));
    anadirNueva(f, "nif", opt(nif));
    anadirNueva(f, "email", opt(email));
    anadirNueva(f, "telefono1", opt(telefono));
    anadirNueva(f, "telefono2", opt(telefono2));
    anadirNueva(f, "direccion", opt(direccion));
    anadirNueva(f, "poblacion", opt(poblacion));
    anadirNueva(f, "cp", opt(cp));
    anadirNueva(f, "provincia", opt(provincia));
    anadirNueva(f, "notas", opt(notas));
    anadirNueva(f, "es_proveedor", esProveedor);
    anadirNueva(f, "activo", activo);
    anadirNueva(f, "custom_fields", camposExtra);
    return f;
}

namespace {

// The position is the remainder of the number divided by 23, so the order of the letters is the
// rule itself.
const char *letrasDni = "TRWAGMYFPDXBNJZSQVHLCKE";
const char *letrasCif = "JABCDEFGHI";

// Accepts ASCII digits alone and refuses an empty text, which keeps digits of other scripts out of
// the sums.
bool digitos(const QString &s) {
    for (QChar c : s)
        if (c < '0' || c > '9') return false;
    return !s.isEmpty();
}

// For 12345678 the remainder is 14, which gives Z. Shorter numbers work too, since just the value
// counts.
bool dniValido(const QString &numero8, QChar letra) {
    return letra == QChar(letrasDni[numero8.toLongLong() % 23]);
}

}  // namespace

std::string Cliente::nifCanonico(const std::string &nif) {
    // Plain ASCII, as tax numbers are, is done byte by byte (an import does it for
    // every client); anything else goes through Qt's upper case.
    if (std::all_of(nif.begin(), nif.end(), [](char c) { return (unsigned char)c < 0x80; })) {
        std::string a;
        a.reserve(nif.size());
        for (const char c : nif) {
            // The range from tab to carriage return covers the ASCII blanks with codes 9 to 13.
            if (c == ' ' || (c >= '\t' && c <= '\r') || c == '.' || c == '-') continue;
            a += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
        return a;
    }
    QString r;
    // The whole text is capitalised before filtering because a capital form can be longer than the
    // small one, as when "ß" becomes "SS".
    for (QChar c : QString::fromStdString(nif).toUpper())
        if (!c.isSpace() && c != QLatin1Char('.') && c != QLatin1Char('-')) r += c;
    return r.toStdString();
}

namespace {

enum class ControlCif { digito, letra, cualquiera };

ControlCif controlDeCif(QChar tipo, const QString &siete) {
    // Tested before the "00" rule, so a B number whose digits start with 00 still needs a digit at
    // the end.
    if (QStringLiteral("ABEH").contains(tipo)) return ControlCif::digito;
    if (QStringLiteral("NPQRSW").contains(tipo) || siete.startsWith(QStringLiteral("00")))
        return ControlCif::letra;
    return ControlCif::cualquiera;
}

// Needs nine characters with digits at indexes 1 to 7.
bool cifValido(const QString &s) {
    const QString siete = s.mid(1, 7);
    int suma = 0;
    for (int i = 0; i < 7; ++i) {
        const int d = siete.at(i).digitValue();
        // Counting from one, even places are added as they are and odd places doubled; a double
        // above 9 counts as the sum of its digits, so 7 gives 14 and then 5.
        if ((i + 1) % 2 == 0) {
            suma += d;
        } else {
            const int doble = d * 2;
            suma += doble > 9 ? doble - 9 : doble;
        }
    }
    // Digits 1234567 sum to 26, so the control is 4, or D as a letter. The outer remainder turns
    // 10 into 0 when the sum ends in 0.
    const int control = (10 - suma % 10) % 10;
    const QChar ultima = s.at(8);
    const bool esDigito = ultima == QChar('0' + control);
    const bool esLetra = ultima == QChar(letrasCif[control]);
    switch (controlDeCif(s.at(0), siete)) {
    case ControlCif::digito:
        return esDigito;
    case ControlCif::letra:
        return esLetra;
    case ControlCif::cualquiera:
        return esDigito || esLetra;
    }
    return false;
}

}  // namespace

bool Cliente::validarNif(const std::string &nifTexto) {
    // Just a truly empty text passes here; one of blanks or dashes shrinks to nothing and fails
    // the length test.
    if (nifTexto.empty()) return true;
    const QString s = QString::fromStdString(nifCanonico(nifTexto));
    if (s.size() != 9) return false;
    const QChar ultima = s.at(8);
    // Eight leading digits mean a DNI; every other form needs one character followed by seven
    // digits.
    if (digitos(s.left(8))) return dniValido(s.left(8), ultima);
    const QChar primera = s.at(0);
    if (!digitos(s.mid(1, 7))) return false;
    if (primera == 'X' || primera == 'Y' || primera == 'Z') {
        // X, Y and Z stand for a leading 0, 1 and 2: X1234567 is checked as 01234567, remainder
        // 19, letter L.
        const QString numero = QString(QChar('0' + (primera.unicode() - 'X'))) + s.mid(1, 7);
        return dniValido(numero, ultima);
    }
    // K, L and M are personal numbers (Spaniards under 14 or abroad, foreigners without
    // NIE): the DNI control letter of their seven digits.
    if (primera == 'K' || primera == 'L' || primera == 'M') return dniValido(s.mid(1, 7), ultima);
    if (QStringLiteral("ABCDEFGHJNPQRSUVW").contains(primera)) return cifValido(s);
    return false;
}

}  // namespace qx

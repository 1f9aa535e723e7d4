/*
 * Builds the text a registration record is hashed over and formats the values that go into it.
 * calcularHuellaAlta pairs eight ready-made texts with their names, construirCadena trims and
 * joins them, and sha256Hex turns the result into the fingerprint. The formatting methods stand
 * apart: a caller runs them first and passes on their texts, since nothing here formats a value
 * while hashing. No state is kept between calls, so the link to the preceding record exists only
 * through the huellaAnterior argument.
 */
#include "shared/services/verifactu/verifactu_hash_generator.h"

#include "core/util/dinero.h"
#include "core/util/hash.h"

#include <cstdlib>

namespace qx {

namespace {

// U+FEFF is tested by itself because QChar::isSpace does not count it as a space.
bool esBlanco(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }

// Works on QString so that a space of several UTF-8 bytes, such as U+00A0, is seen as one
// character. A value made only of blanks becomes empty; blanks inside it stay.
std::string recortar(const std::string &valor) {
    const QString texto = QString::fromStdString(valor);
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    while (inicio < fin && esBlanco(texto.at(inicio))) ++inicio;
    while (fin > inicio && esBlanco(texto.at(fin - 1))) --fin;
    return texto.mid(inicio, fin - inicio).toStdString();
}

QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

std::string VerifactuHashGenerator::construirCadena(
    const std::vector<std::pair<std::string, std::string>> &pares) {
    std::string cadena;
    // An empty value still leaves its name in the chain, as in
    // "Huella=&FechaHoraHusoGenRegistro=...".
    for (const auto &[nombre, valor] : pares) {
        if (!cadena.empty()) cadena += '&';
        cadena += nombre + "=" + recortar(valor);
    }
    return cadena;
}

std::string VerifactuHashGenerator::sha256Hex(const std::string &texto) {
    return sha256HexMayusculas(texto);
}

std::string VerifactuHashGenerator::calcularHuellaAlta(
    const std::string &idEmisorFactura, const std::string &numSerieFactura,
    const std::string &fechaExpedicionFactura, const std::string &tipoFactura,
    const std::string &cuotaTotal, const std::string &importeTotal,
    const std::string &huellaAnterior, const std::string &fechaHoraHusoGenRegistro) {
    // The order and spelling of these names are part of the hashed text, so changing either
    // changes every fingerprint.
    const std::vector<std::pair<std::string, std::string>> pares{
        {"IDEmisorFactura", idEmisorFactura},
        {"NumSerieFactura", numSerieFactura},
        {"FechaExpedicionFactura", fechaExpedicionFactura},
        {"TipoFactura", tipoFactura},
        {"CuotaTotal", cuotaTotal},
        {"ImporteTotal", importeTotal},
        {"Huella", huellaAnterior},
        {"FechaHoraHusoGenRegistro", fechaHoraHusoGenRegistro},
    };
    return sha256Hex(construirCadena(pares));
}

// Nothing is converted between zones: `huso` must be the offset that `momento` is already
// expressed in. Milliseconds are dropped.
std::string VerifactuHashGenerator::formatearIso8601ConHuso(const QDateTime &momento,
                                                            const std::string &huso) {
    const QDate d = momento.date();
    const QTime t = momento.time();
    const QString texto = QStringLiteral("%1-%2-%3T%4:%5:%6")
                              .arg(d.year(), 4, 10, QLatin1Char('0'))
                              .arg(dosCifras(d.month()), dosCifras(d.day()), dosCifras(t.hour()),
                                   dosCifras(t.minute()), dosCifras(t.second()));
    return texto.toStdString() + huso;
}

std::string VerifactuHashGenerator::formatearFechaDDMMAAAA(const QDateTime &momento) {
    const QDate d = momento.date();
    return (dosCifras(d.day()) + "-" + dosCifras(d.month()) + "-" + QString::number(d.year()))
        .toStdString();
}

std::string VerifactuHashGenerator::formatearHusoHorario(int segundos) {
    const int minutos = segundos / 60;  // truncated toward zero
    // The sign is taken from the whole minutes, because the hours alone would lose it: -1800 gives
    // -30 minutes, whose hour part is 0, hence "-00:30".
    const int absolutos = std::abs(minutos);
    return (QString(minutos < 0 ? "-" : "+") + dosCifras(absolutos / 60) + ":" +
            dosCifras(absolutos % 60))
        .toStdString();
}

std::string VerifactuHashGenerator::formatearImporte(double valor) {
    return formatearFijo(valor, 2).toStdString();
}

}  // namespace qx

#pragma once
// The local till journal: an append-only file caja_log.jsonl in the user's documents
// folder, one JSON object per line, an "apertura" line at each till opening and a
// "cierre" line at each closing. Only the company's principal device keeps it, and
// nothing reads it back. Writing never fails: a line that cannot be written is lost.

#include "shared/models/dispositivo.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

class CajaLogLocal {
public:
    static constexpr const char *nombreArchivo = "caja_log.jsonl";

    // `carpeta` empty: the platform's documents folder.
    explicit CajaLogLocal(QString carpeta = {});

    // Whether a device keeps the journal: only the company's principal device (and no
    // device without a row).
    static bool registraEn(const Dispositivo *dispositivo);

    struct Apertura {
        QDateTime abiertaEn;  // written local without zone, or with "Z" when given in UTC
        std::string cajaId;
        double efectivoInicial = 0;
        std::string operadorNombre;
    };
    struct Cierre {
        std::optional<std::string> cajaId;
        QDateTime cerradaEn;
        std::string cierreNombre;
        std::int64_t numTickets = 0;
        std::vector<std::pair<std::string, std::int64_t>> ticketsPorMetodo;  // in this order
        std::vector<std::pair<std::string, double>> totalesPorMetodo;        // in this order
        double totalVentas = 0;
    };

    // Append one line and flush it to disk before returning.
    void apertura(const Apertura &a) const;
    void cierre(const Cierre &c) const;

    // The journal's path; empty when there is no documents folder.
    QString ruta() const;

private:
    void escribirLinea(const std::string &linea) const;
    QString carpeta_;
};

}  // namespace qx

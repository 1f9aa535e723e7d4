#pragma once
// The path table: which screen each path shows, with which arguments, and which pages
// stand below it. Routes are tried in table order; the first whose pattern matches the
// whole path wins. A child route matches its parent's path + "/" + its own pattern and
// stacks its page above the parent's. ":name" segments are path parameters.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qx {

// One route: its pattern (absolute for top-level routes, one or more segments for
// children), the screen it builds and that screen's fixed arguments.
struct Ruta {
    QString patron;
    QString pantalla;             // the screen's type name, e.g. "TicketsScreen"
    QMap<QString, QString> args;  // fixed arguments, e.g. {"volver", "/ventas"}
    std::vector<Ruta> hijas;
};

// One page of a matched path: the screen to build and everything it is built from.
struct PaginaRuta {
    QString pantalla;
    QString ruta;                   // the path of this page (its own level)
    QMap<QString, QString> args;    // fixed arguments of the route
    QMap<QString, QString> params;  // path parameters
    QMap<QString, QString> query;   // query parameters of the whole location
};

// A matched location: its pages, bottom first (the last is the one shown).
struct Coincidencia {
    QString ubicacion;  // the path without its query
    std::vector<PaginaRuta> paginas;
};

// The program's table.
const std::vector<Ruta> &tablaRutas();

// Splits "path?query" into the path and its query parameters.
QString rutaSinQuery(const QString &ubicacion);
QMap<QString, QString> parametrosQuery(const QString &ubicacion);

// Matches `ubicacion` (with or without query) against `tabla`; none when no route does.
std::optional<Coincidencia> coincidir(const QString &ubicacion,
                                      const std::vector<Ruta> &tabla = tablaRutas());

}  // namespace qx

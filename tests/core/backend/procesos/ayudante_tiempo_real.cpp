// A second process for the realtime tests: opens the same database file and, line by
// line from its standard input, writes a row or sends a broadcast.
//   ayudante_tiempo_real <database file> <schema file>
// Commands: "insertar <table> <json row>", "difundir <channel> <event> <json>", "fin".
// It answers "listo" once open and "hecho" (or "error <text>") after each command.

#include "core/backend/sqlite/sqlite_backend.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "uso: ayudante_tiempo_real <base de datos> <esquema>\n";
        return 2;
    }
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = argv[1];
    o.rutaEsquema = argv[2];
    o.restaurarSesion = false;
    qx::SqliteBackend backend(o);
    std::cout << "listo" << std::endl;

    std::string linea;
    while (std::getline(std::cin, linea)) {
        std::istringstream in(linea);
        std::string orden;
        in >> orden;
        try {
            if (orden == "fin") break;
            if (orden == "insertar") {
                std::string tabla, json;
                in >> tabla;
                std::getline(in, json);
                QCoro::waitFor(backend.insert(tabla, qx::Json::parse(json)));
            } else if (orden == "difundir") {
                std::string canal, evento, json;
                in >> canal >> evento;
                std::getline(in, json);
                QCoro::waitFor(
                    backend.channel(canal)->sendBroadcast(evento, qx::Json::parse(json)));
            } else {
                std::cout << "error orden desconocida" << std::endl;
                continue;
            }
            std::cout << "hecho" << std::endl;
        } catch (const std::exception &e) {
            std::cout << "error " << e.what() << std::endl;
        }
    }
    return 0;
}

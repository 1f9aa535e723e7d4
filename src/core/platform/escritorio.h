#pragma once
// What the program asks of the desktop around it: whether an address can be opened and
// opening it with the system's handler, handing an appointment to the system calendar,
// and putting a text on the clipboard. One implementation per run, the system's unless
// another is installed (tests install a recording one).
//
// The calendar: the event is written as an iCalendar file (one VEVENT, local times)
// into the user's folder of appointments (carpetaCitas) and opened with the system's
// calendar handler; the caller tells the user where the file is.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace qx {

struct EventoCalendario {
    QString titulo;
    QString descripcion;
    QString ubicacion;
    QDateTime inicio;
    QDateTime fin;
    bool todoElDia = false;
};

class Escritorio {
public:
    virtual ~Escritorio() = default;
    // http and https always; another scheme when the system has a handler for it (asked
    // of the system without holding the screen).
    virtual QCoro::Task<bool> puedeAbrir(QUrl url) = 0;
    virtual bool abrir(const QUrl &url) = 0;
    // The path of the file written ("" when it could not be written).
    virtual QString anadirAlCalendario(const EventoCalendario &evento) = 0;
    virtual void copiarTexto(const QString &texto) = 0;
};

// The installed one (the system's when none was installed).
Escritorio &escritorio();
// Installs `e` (none: the system's again); returns the one it replaces.
std::unique_ptr<Escritorio> instalarEscritorio(std::unique_ptr<Escritorio> e);

// The event as an iCalendar file (RFC 5545, CRLF lines, texts escaped).
QByteArray eventoIcs(const EventoCalendario &e, const QString &uid);

// «Quexal/Citas» in the user's documents folder.
QString carpetaCitas();
// Writes the event as «cita_<uid>.ics» into `carpeta` (made if missing); the file's path,
// or "" when it cannot be written.
QString escribirCita(const EventoCalendario &e, const QString &carpeta);

}  // namespace qx

/*
 * Keeps one replaceable desktop object behind a function-local static and builds the system's one
 * when it is first asked for. An appointment passes from anadirAlCalendario to escribirCita, which
 * draws a fresh identifier for both the file name and the event's UID, then to eventoIcs for the
 * bytes, and last to the system's opener. Failures come back as false or an empty path, not as
 * exceptions thrown here.
 */
#include "core/platform/escritorio.h"

#include "core/platform/impresoras.h"

#include <QCoro/QCoroProcess>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

namespace qx {

namespace {

QString textoIcs(QString t) {
    // The backslash goes first: done last, it would double the ones the other replacements add.
    // "a;b" becomes "a\;b". Removing "\r" leaves a Windows line break as a single "\n" escape.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    t.replace(QLatin1Char(','), QStringLiteral("\\,"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    t.remove(QLatin1Char('\r'));
    return t;
}

class EscritorioSistema : public Escritorio {
public:
    // The address is taken by value so that the coroutine owns its copy while it is suspended.
    QCoro::Task<bool> puedeAbrir(QUrl url) override {
        if (!url.isValid()) co_return false;
        const QString esquema = url.scheme().toLower();
        if (esquema == QLatin1String("http") || esquema == QLatin1String("https")) co_return true;
#if defined(Q_OS_LINUX)
        const QStringList argumentos{QStringLiteral("query"), QStringLiteral("default"),
                                     QStringLiteral("x-scheme-handler/") + esquema};
        QProcess p;
        auto proceso = qCoro(p);
        const bool iniciado = co_await proceso.start(QStringLiteral("xdg-mime"), argumentos);
        if (!iniciado) co_return false;
        const bool terminado = co_await proceso.waitForFinished(std::chrono::seconds(2));
        if (!terminado) {
            // After the kill a short blocking wait lets the process end before `p` is destroyed
            // with the coroutine.
            p.kill();
            p.waitForFinished(1000);
            co_return false;
        }
        // Exit code 0 alone is not enough: an empty answer counts as no handler for the scheme.
        co_return p.exitCode() == 0 && !p.readAllStandardOutput().trimmed().isEmpty();
#else
        co_return false;
#endif
    }
    bool abrir(const QUrl &url) override { return url.isValid() && QDesktopServices::openUrl(url); }
    QString anadirAlCalendario(const EventoCalendario &e) override {
        const QString ruta = escribirCita(e, carpetaCitas());
        // The opener's answer is dropped: the returned path says that the file was written, not
        // that a calendar showed it.
        if (!ruta.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(ruta));
        return ruta;
    }
    void copiarTexto(const QString &texto) override {
        if (QClipboard *c = QGuiApplication::clipboard()) c->setText(texto);
    }
};

std::unique_ptr<Escritorio> &escritorioInstalado() {
    static std::unique_ptr<Escritorio> e;
    return e;
}

}  // namespace

// The reference holds until the object is replaced; from then on the old one lives only as long as
// the pointer instalarEscritorio returned.
Escritorio &escritorio() {
    std::unique_ptr<Escritorio> &e = escritorioInstalado();
    if (!e) e = std::make_unique<EscritorioSistema>();
    return *e;
}

// Returns null when nothing was installed or asked for before. Passing that null back later makes
// escritorio() build the system's one again.
std::unique_ptr<Escritorio> instalarEscritorio(std::unique_ptr<Escritorio> e) {
    std::unique_ptr<Escritorio> anterior = std::move(escritorioInstalado());
    escritorioInstalado() = std::move(e);
    return anterior;
}

QString carpetaCitas() {
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The empty path travels on to escribirCita, which answers it as a failed write.
    if (documentos.isEmpty()) return {};
    return QDir(documentos).filePath(QStringLiteral("Quexal/Citas"));
}

QString escribirCita(const EventoCalendario &e, const QString &carpeta) {
    if (carpeta.isEmpty() || !QDir().mkpath(carpeta)) return {};
    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString ruta = rutaEnCarpeta(QDir(carpeta), QStringLiteral("cita_") + uid + ".ics");
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(eventoIcs(e, uid));
    // QSaveFile remembers a failed write and makes commit() fail, so this one check covers both;
    // the final name appears only with complete contents.
    return f.commit() ? ruta : QString();
}

QByteArray eventoIcs(const EventoCalendario &e, const QString &uid) {
    // All day gives ";VALUE=DATE:20250314"; with hours, ":20250314T093000". Without "Z" or a zone,
    // the hour is read as local time.
    const auto fecha = [&e](const QDateTime &t) {
        return e.todoElDia ? QStringLiteral(";VALUE=DATE:") + t.toString(QStringLiteral("yyyyMMdd"))
                           : QStringLiteral(":") + t.toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    };
    const QStringList lineas{
        QStringLiteral("BEGIN:VCALENDAR"),
        QStringLiteral("VERSION:2.0"),
        QStringLiteral("PRODID:-//Quexal//Taller//ES"),
        QStringLiteral("BEGIN:VEVENT"),
        QStringLiteral("UID:") + uid,
        QStringLiteral("DTSTAMP:") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")),
        QStringLiteral("DTSTART") + fecha(e.inicio),
        QStringLiteral("DTEND") + fecha(e.fin),
        QStringLiteral("SUMMARY:") + textoIcs(e.titulo),
        QStringLiteral("DESCRIPTION:") + textoIcs(e.descripcion),
        QStringLiteral("LOCATION:") + textoIcs(e.ubicacion),
        QStringLiteral("END:VEVENT"),
        QStringLiteral("END:VCALENDAR"),
    };
    // join() puts line ends only between lines, so the last one gets its own here.
    return (lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

}  // namespace qx

#pragma once
// A throwaway PostgreSQL 15 for the tests of the hosted database: a cluster in a temporary
// folder owned by the postgres user, a server listening on a Unix socket in that folder
// only, and psql driven through QProcess. The server is stopped and its folder removed
// when the object goes, whatever the test's outcome.
//
// The cluster is a copy of one initdb made once per build tree (initdb costs more than
// the rest of a test's set-up). Statements reach the server through one psql kept open
// per database (see ConexionPsql); sessions that must run side by side get a psql each.
//
// SQL reaches psql on its standard input; values travel as psql variables and are
// written into the SQL as :'name' (a quoted literal) or :"name" (a quoted identifier),
// so no value is ever pasted into SQL text.

#include "core/backend/pg/conexion_psql.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace qxtest::pg {

// Who runs the statements: the owner (postgres), or one of the API roles as PostgREST
// would set them for a request.
struct Sesion {
    enum class Rol { Propietario, Anonimo, Autenticado, Servicio };
    Rol rol = Rol::Propietario;
    QString uid;  // the account's user id, for Autenticado

    static Sesion propietario() { return {}; }
    static Sesion anonimo() { return {Rol::Anonimo, {}}; }
    static Sesion servicio() { return {Rol::Servicio, {}}; }
    static Sesion cuenta(const QString &uid) { return {Rol::Autenticado, uid}; }
};

// Several steps, each one statement run as its own session role, sent in one call: the
// role is switched between steps, and a failing step does not stop the ones after it.
// Each step's rows and error come back on their own.
class Guion {
public:
    // Adds a step; returns its index in the results.
    int paso(const Sesion &sesion, const QString &sql) {
        pasos_.push_back({sesion, sql});
        return int(pasos_.size()) - 1;
    }
    Variables &variables() { return variables_; }
    const Variables &variables() const { return variables_; }
    int tamano() const { return int(pasos_.size()); }
    const std::vector<std::pair<Sesion, QString>> &pasos() const { return pasos_; }

private:
    std::vector<std::pair<Sesion, QString>> pasos_;
    Variables variables_;
};

class ServidorPg {
public:
    ServidorPg() = default;
    ServidorPg(const ServidorPg &) = delete;
    ServidorPg &operator=(const ServidorPg &) = delete;
    ~ServidorPg() { detener(); }

    // Folder of the PostgreSQL 15 programs, or empty when they are not installed.
    static QString carpetaProgramas() {
        const QString dir =
            qEnvironmentVariable("QUEXAL_PG_BIN", QStringLiteral("/usr/lib/postgresql/15/bin"));
        for (const char *p : {"initdb", "pg_ctl", "postgres", "psql"})
            if (!QFileInfo(dir + QLatin1Char('/') + QLatin1String(p)).isExecutable()) return {};
        return dir;
    }

    // Why the server cannot run here, or empty when it can.
    static QString motivoParaNoPoder() {
#ifndef Q_OS_UNIX
        return QStringLiteral(
            "el servidor de pruebas de PostgreSQL solo se arranca en sistemas Unix");
#else
        if (carpetaProgramas().isEmpty())
            return QStringLiteral("faltan los programas de PostgreSQL 15 "
                                  "(/usr/lib/postgresql/15/bin, paquete postgresql)");
        if (::geteuid() == 0 && !::getpwnam("postgres"))
            return QStringLiteral("se ejecuta como root y no existe el usuario postgres");
        if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
            return QStringLiteral("se ejecuta como root y falta runuser");
        return {};
#endif
    }

    // initdb and start. On failure returns false with the reason (and the server's log).
    bool iniciar(QString &error) {
#ifdef Q_OS_UNIX
        bin_ = carpetaProgramas();
        // /tmp rather than TMPDIR: the postgres user must be able to walk into it, and
        // the socket's path must stay under the system's limit of about 100 bytes.
        const QString base = QFileInfo(QStringLiteral("/tmp")).isWritable() ? QStringLiteral("/tmp")
                                                                            : QDir::tempPath();
        carpeta_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/quexal-pg-XXXXXX"));
        if (!carpeta_->isValid()) {
            error = QStringLiteral("no se pudo crear la carpeta temporal");
            return false;
        }
        const QString dir = carpeta_->path();
        // The folder goes into postgresql.conf between single quotes.
        if (dir.contains(QLatin1Char('\'')) || dir.contains(QLatin1Char('\\'))) {
            error = QStringLiteral("la carpeta temporal tiene un nombre no admitido: ") + dir;
            return false;
        }
        if (::geteuid() == 0) {
            const passwd *pw = ::getpwnam("postgres");
            if (!pw || ::chown(QFile::encodeName(dir).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                error = QStringLiteral("no se pudo dar la carpeta temporal al usuario postgres");
                return false;
            }
        }
        if (!crearCluster(error)) return false;
        QFile conf(datos() + QStringLiteral("/postgresql.conf"));
        if (!conf.open(QIODevice::Append | QIODevice::Text)) {
            error = QStringLiteral("no se pudo escribir postgresql.conf");
            return false;
        }
        // A private socket and no TCP: nothing outside this folder can reach the server,
        // and several test programs can run theirs side by side. Durability is not
        // needed for data that lives one test run.
        conf.write(QStringLiteral("listen_addresses = ''\n"
                                  "unix_socket_directories = '%1'\n"
                                  "wal_level = logical\n"
                                  "fsync = off\n"
                                  "synchronous_commit = off\n"
                                  "full_page_writes = off\n"
                                  "max_connections = 40\n")
                       .arg(dir)
                       .toUtf8());
        conf.close();
        const Resultado r = comoPostgres(QStringLiteral("pg_ctl"),
                                         {QStringLiteral("-D"), datos(), QStringLiteral("-l"),
                                          registro(), QStringLiteral("-w"), QStringLiteral("-t"),
                                          QStringLiteral("30"), QStringLiteral("start")});
        if (!r.ok) {
            QFile log(registro());
            log.open(QIODevice::ReadOnly);
            error = QStringLiteral("pg_ctl start falló: ") + r.errores + QLatin1Char('\n') +
                    QString::fromUtf8(log.readAll());
            return false;
        }
        arrancado_ = true;
        return true;
#else
        error = motivoParaNoPoder();
        return false;
#endif
    }

    void detener() {
        conexiones_.clear();  // each psql ends its session
        if (arrancado_) {
            comoPostgres(QStringLiteral("pg_ctl"),
                         {QStringLiteral("-D"), datos(), QStringLiteral("-m"),
                          QStringLiteral("immediate"), QStringLiteral("-w"),
                          QStringLiteral("stop")});
            arrancado_ = false;
        }
        carpeta_.reset();  // removes the folder
    }

    bool arrancado() const { return arrancado_; }

    // Runs `sql` on database `bd` as `sesion`, in a session as a new one would be. Stops
    // at the first error, which the result then carries.
    Resultado ejecutar(const QString &bd, const QString &sql, const Sesion &sesion = {},
                       const Variables &variables = {}) const {
        Variables vars = variables;
        return conexion(bd).ejecutar(preparacion(sesion, QStringLiteral("qx_uid"), vars) + sql,
                                     vars, {});
    }

    // Runs a file (its \ir includes are relative to it) as the owner.
    Resultado ejecutarArchivo(const QString &bd, const QString &ruta) const {
        return conexion(bd).ejecutar(QStringLiteral("\\i ") + ConexionPsql::citar(ruta), {},
                                     {true, false});
    }

    // Runs the shell script `guion`, which takes psql's connection options, against
    // database `bd` as the owner; PSQL names the server's psql.
    Resultado ejecutarGuionShell(const QString &guion, const QString &bd) const {
        QProcess p;
        QProcessEnvironment e = entorno();
        e.insert(QStringLiteral("PSQL"), bin_ + QStringLiteral("/psql"));
        p.setProcessEnvironment(e);
        p.start(QStringLiteral("bash"),
                {guion, QStringLiteral("-h"), carpeta_->path(), QStringLiteral("-U"),
                 QStringLiteral("postgres"), QStringLiteral("-d"), bd});
        p.closeWriteChannel();
        return terminar(p);
    }

    // Starts psql on `sql` without waiting (several sessions at once); collect it with
    // terminar(). With `cerrarEntrada` false the session stays open for more statements
    // written to `p` (close its write channel to end it).
    void lanzar(QProcess &p, const QString &bd, const QString &sql, const Sesion &sesion = {},
                const Variables &variables = {}, bool cerrarEntrada = true) const {
        Variables vars = variables;
        QString guion = QStringLiteral("\\set VERBOSITY verbose\n") +
                        preparacion(sesion, QStringLiteral("qx_uid"), vars) + sql;
        if (!guion.endsWith(QLatin1Char('\n'))) guion += QLatin1Char('\n');
        iniciarPsql(p, bd, guion, vars, true, cerrarEntrada);
    }

    // Runs every step of `guion` in one call; one result per step (fewer when psql itself
    // failed, e.g. could not connect).
    std::vector<Resultado> ejecutar(const QString &bd, const Guion &guion) const {
        static const QString marcaPaso = QStringLiteral("@@qx-paso@@"),
                             marcaError = QStringLiteral("@@qx-error@@");
        Variables vars = guion.variables();
        QString texto;
        int n = 0;
        for (const auto &[sesion, sql] : guion.pasos()) {
            texto += QStringLiteral("\\echo %1\nRESET ROLE;\nRESET SESSION AUTHORIZATION;\n"
                                    "RESET request.jwt.claim.sub;\nRESET request.jwt.claim.role;\n")
                         .arg(marcaPaso);
            texto += preparacion(sesion, QStringLiteral("qx_uid_%1").arg(n++), vars);
            texto += sql.trimmed() + QLatin1Char('\n');
            texto +=
                QStringLiteral("\\if :ERROR\n\\echo %1 :SQLSTATE :LAST_ERROR_MESSAGE\n\\endif\n")
                    .arg(marcaError);
        }
        const Resultado total = conexion(bd).ejecutar(texto, vars, {false, false});
        std::vector<Resultado> out;
        for (const QString &l : total.salida.split(QLatin1Char('\n'))) {
            if (l == marcaPaso) {
                out.push_back({true, {}, {}, {}, {}});
            } else if (out.empty()) {
                continue;
            } else if (l.startsWith(marcaError + QLatin1Char(' '))) {
                Resultado &r = out.back();
                r.ok = false;
                r.codigo = l.mid(marcaError.size() + 1, 5);
                r.mensaje = l.mid(marcaError.size() + 7);
                r.errores = r.codigo + QStringLiteral(": ") + r.mensaje;
            } else if (!l.isEmpty()) {
                out.back().salida += l + QLatin1Char('\n');
            }
        }
        if (!total.ok) {
            Resultado fallo = total;
            fallo.ok = false;
            out.push_back(fallo);
        }
        return out;
    }

    static Resultado terminar(QProcess &p) {
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return Resultado::agotado();
        }
        const QByteArray salida = p.readAllStandardOutput();
        return Resultado::de(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, salida,
                             p.readAllStandardError());
    }

private:
    // The statements that make the session act as `sesion` (as PostgREST sets a request
    // up, on a session of its connection role); the account's id travels as variable
    // `variable`.
    static QString preparacion(const Sesion &sesion, const QString &variable, Variables &vars) {
        const QString api = QStringLiteral("SET SESSION AUTHORIZATION authenticator;\n");
        switch (sesion.rol) {
        case Sesion::Rol::Propietario:
            return {};
        case Sesion::Rol::Anonimo:
            return api + QStringLiteral("SET ROLE anon;\nSET request.jwt.claim.role = 'anon';\n");
        case Sesion::Rol::Servicio:
            return api + QStringLiteral("SET ROLE service_role;\nSET request.jwt.claim.role = "
                                        "'service_role';\n");
        case Sesion::Rol::Autenticado:
            vars.insert(variable, sesion.uid);
            return api + QStringLiteral("SET ROLE authenticated;\nSET request.jwt.claim.role = "
                                        "'authenticated';\nSET request.jwt.claim.sub = :'%1';\n")
                             .arg(variable);
        }
        return {};
    }

    void iniciarPsql(QProcess &p, const QString &bd, const QString &guion, const Variables &vars,
                     bool pararEnError, bool cerrarEntrada = true) const {
        p.setProcessEnvironment(entorno());
        p.start(bin_ + QStringLiteral("/psql"), argumentosPsql(bd, vars, pararEnError));
        p.write(guion.toUtf8());
        if (cerrarEntrada) p.closeWriteChannel();
    }

    // The psql kept open on database `bd`.
    ConexionPsql &conexion(const QString &bd) const {
        auto &c = conexiones_[bd];
        if (!c)
            c = std::make_unique<ConexionPsql>(bin_ + QStringLiteral("/psql"),
                                               argumentosPsql(bd, {}), entorno());
        return *c;
    }

    // This server's cluster: a copy of the build tree's initdb, which the first server
    // to find none makes (into its own folder, then moved into place in one step, so
    // that another test running beside it sees the whole cluster or none).
    bool crearCluster(QString &error) const {
        const QStringList opciones{
            QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
            QStringLiteral("-E"), QStringLiteral("UTF8"),     QStringLiteral("--locale=C.UTF-8")};
        const QString plantilla = carpetaPlantilla(opciones);
        if (QFileInfo::exists(plantilla + QStringLiteral("/PG_VERSION"))) {
            if (copiar(plantilla, datos())) return true;
            QDir(datos()).removeRecursively();
        }
        const Resultado r = comoPostgres(
            QStringLiteral("initdb"),
            QStringList{QStringLiteral("-D"), datos(), QStringLiteral("--no-sync")} + opciones);
        if (!r.ok) {
            error = QStringLiteral("initdb falló: ") + r.errores;
            return false;
        }
        const QString nueva =
            plantilla + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (QDir().mkpath(QFileInfo(plantilla).path()) && copiar(datos(), nueva) &&
            QDir().rename(nueva, plantilla))
            return true;
        QDir(nueva).removeRecursively();  // another server's copy got there first
        return true;
    }

    // Where the build tree keeps its initdb, named after the server program it was made
    // for and initdb's `opciones`.
    QString carpetaPlantilla(const QStringList &opciones) const {
        const QFileInfo postgres(bin_ + QStringLiteral("/postgres"));
        return QStringLiteral(QUEXAL_BINARY_DIR "/pg-plantilla/initdb-%1-%2-%3")
            .arg(postgres.size())
            .arg(postgres.lastModified().toSecsSinceEpoch())
            .arg(qHash(opciones.join(QLatin1Char(' '))), 0, 16);
    }

    // A copy of folder `desde` as `hacia`, owners and modes kept.
    static bool copiar(const QString &desde, const QString &hacia) {
        QProcess cp;
        cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), desde, hacia});
        return cp.waitForFinished(60000) && cp.exitStatus() == QProcess::NormalExit &&
               cp.exitCode() == 0;
    }

    QString datos() const { return carpeta_->path() + QStringLiteral("/datos"); }
    QString registro() const { return carpeta_->path() + QStringLiteral("/servidor.log"); }

    QStringList argumentosPsql(const QString &bd, const Variables &vars,
                               bool pararEnError = true) const {
        QStringList args{QStringLiteral("-h"),
                         carpeta_->path(),
                         QStringLiteral("-U"),
                         QStringLiteral("postgres"),
                         QStringLiteral("-d"),
                         bd,
                         QStringLiteral("-v"),
                         pararEnError ? QStringLiteral("ON_ERROR_STOP=1")
                                      : QStringLiteral("ON_ERROR_STOP=0"),
                         QStringLiteral("-X"),
                         QStringLiteral("-q"),
                         QStringLiteral("-A"),
                         QStringLiteral("-t")};
        for (auto it = vars.cbegin(); it != vars.cend(); ++it)
            args << QStringLiteral("-v") << it.key() + QLatin1Char('=') + it.value();
        return args;
    }

    static QProcessEnvironment entorno() {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char *v :
             {"PGHOST", "PGPORT", "PGUSER", "PGDATABASE", "PGPASSWORD", "PGSERVICE", "PGOPTIONS"})
            e.remove(QLatin1String(v));
        e.insert(QStringLiteral("PGCLIENTENCODING"), QStringLiteral("UTF8"));
        e.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
        return e;
    }

    // Runs one of the server programs as the postgres user (when running as root).
    Resultado comoPostgres(const QString &programa, const QStringList &args) const {
        QProcess p;
        p.setProcessEnvironment(entorno());
        p.setWorkingDirectory(carpeta_->path());
#ifdef Q_OS_UNIX
        if (::geteuid() == 0) {
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                QStringLiteral("--"), bin_ + QLatin1Char('/') + programa} +
                        args);
        } else
#endif
        {
            p.start(bin_ + QLatin1Char('/') + programa, args);
        }
        p.closeWriteChannel();
        return terminar(p);
    }

    QString bin_;
    std::unique_ptr<QTemporaryDir> carpeta_;
    bool arrancado_ = false;
    mutable std::map<QString, std::unique_ptr<ConexionPsql>> conexiones_;
};

}  // namespace qxtest::pg

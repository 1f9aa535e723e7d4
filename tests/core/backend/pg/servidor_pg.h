#pragma once
// A throwaway PostgreSQL 15 for the tests of the hosted database: initdb into a
// temporary folder owned by the postgres user, a server listening on a Unix socket in
// that folder only, and psql driven through QProcess. The server is stopped and its
// folder removed when the object goes, whatever the test's outcome.
//
// SQL reaches psql on its standard input; values travel as psql variables (-v name=…)
// and are written into the SQL as :'name' (a quoted literal) or :"name" (a quoted
// identifier), so no value is ever pasted into SQL text.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

struct Resultado {
    bool ok = false;
    QString salida;   // the rows, one per line, columns separated by "|"
    QString codigo;   // SQLSTATE of the error ("42501"), empty when ok
    QString mensaje;  // the error's first line, without the code
    QString errores;  // everything psql wrote on its error output

    QStringList lineas() const { return salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // The only line of the output (a single value).
    QString valor() const { return salida.trimmed(); }
    // For failure messages.
    QString describir() const {
        return ok ? QStringLiteral("correcto: ") + salida
                  : QStringLiteral("error %1: %2").arg(codigo, errores);
    }
};

using Variables = QMap<QString, QString>;

// Several steps, each one statement run as its own session role, sent to one psql
// process: the role is switched between steps, and a failing step does not stop the
// ones after it. Each step's rows and error come back on their own.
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
        auto r = comoPostgres(QStringLiteral("initdb"),
                              {QStringLiteral("-D"), datos(), QStringLiteral("-U"),
                               QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
                               QStringLiteral("-E"), QStringLiteral("UTF8"),
                               QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")});
        if (!r.ok) {
            error = QStringLiteral("initdb falló: ") + r.errores;
            return false;
        }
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
        r = comoPostgres(QStringLiteral("pg_ctl"),
                         {QStringLiteral("-D"), datos(), QStringLiteral("-l"), registro(),
                          QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"),
                          QStringLiteral("start")});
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

    // Runs `sql` on database `bd` in one psql session as `sesion`. Stops at the first
    // error, which the result then carries.
    Resultado ejecutar(const QString &bd, const QString &sql, const Sesion &sesion = {},
                       const Variables &variables = {}) const {
        QProcess p;
        lanzar(p, bd, sql, sesion, variables);
        return terminar(p);
    }

    // Runs a file (its \ir includes are relative to it) as the owner.
    Resultado ejecutarArchivo(const QString &bd, const QString &ruta) const {
        QProcess p;
        p.setProcessEnvironment(entorno());
        p.start(bin_ + QStringLiteral("/psql"), argumentosPsql(bd, {})
                                                    << QStringLiteral("-f") << ruta);
        p.closeWriteChannel();
        return terminar(p);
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

    // Runs every step of `guion` in one psql session; one result per step (fewer when
    // psql itself failed, e.g. could not connect).
    std::vector<Resultado> ejecutar(const QString &bd, const Guion &guion) const {
        static const QString marcaPaso = QStringLiteral("@@qx-paso@@"),
                             marcaError = QStringLiteral("@@qx-error@@");
        Variables vars = guion.variables();
        QString texto;
        int n = 0;
        for (const auto &[sesion, sql] : guion.pasos()) {
            texto += QStringLiteral("\\echo %1\nRESET ROLE;\nRESET request.jwt.claim.sub;\nRESET "
                                    "request.jwt.claim.role;\n")
                         .arg(marcaPaso);
            texto += preparacion(sesion, QStringLiteral("qx_uid_%1").arg(n++), vars);
            texto += sql.trimmed() + QLatin1Char('\n');
            texto +=
                QStringLiteral("\\if :ERROR\n\\echo %1 :SQLSTATE :LAST_ERROR_MESSAGE\n\\endif\n")
                    .arg(marcaError);
        }
        QProcess p;
        iniciarPsql(p, bd, texto, vars, false);
        const Resultado total = terminar(p);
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
        Resultado r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            r.codigo = QStringLiteral("timeout");
            r.errores = QStringLiteral("psql no terminó en 60 s");
            return r;
        }
        r.salida = QString::fromUtf8(p.readAllStandardOutput());
        r.errores = QString::fromUtf8(p.readAllStandardError());
        r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!r.ok) {
            static const QRegularExpression re(
                QStringLiteral("(?:ERROR|FATAL):\\s+([0-9A-Z]{5}):\\s+([^\\n]*)"));
            const auto m = re.match(r.errores);
            if (m.hasMatch()) {
                r.codigo = m.captured(1);
                r.mensaje = m.captured(2);
            } else {
                r.codigo = QStringLiteral("psql");
                r.mensaje = r.errores.trimmed();
            }
        }
        return r;
    }

private:
    // The statements that make the session act as `sesion` (as PostgREST sets a request
    // up); the account's id travels as variable `variable`.
    static QString preparacion(const Sesion &sesion, const QString &variable, Variables &vars) {
        switch (sesion.rol) {
        case Sesion::Rol::Propietario:
            return {};
        case Sesion::Rol::Anonimo:
            return QStringLiteral("SET ROLE anon;\nSET request.jwt.claim.role = 'anon';\n");
        case Sesion::Rol::Servicio:
            return QStringLiteral(
                "SET ROLE service_role;\nSET request.jwt.claim.role = 'service_role';\n");
        case Sesion::Rol::Autenticado:
            vars.insert(variable, sesion.uid);
            return QStringLiteral(
                       "SET ROLE authenticated;\nSET request.jwt.claim.role = 'authenticated';\n"
                       "SET request.jwt.claim.sub = :'%1';\n")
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
};

}  // namespace qxtest::pg

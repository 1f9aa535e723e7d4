#pragma once
// One psql process kept open on one database of the test server, so that a test's many
// statements pay for one client and one server session instead of one each.
//
// Each call writes its statements to psql's standard input (or a file psql reads, for a
// call that stops at its first error) followed by a marker that psql echoes on both outputs; what
// came before the marker is that call's output and errors. Then the session is put back as a new
// one would be (no transaction, every setting and the role reset, temporary tables and locks
// dropped, the call's variables unset) before a second marker. A call that stops at an error leaves
// the rest of its statements unrun, as a psql of its own would, and psql goes on with the next
// call.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>

namespace qxtest::pg {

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

    // The result of a psql that wrote `salida` and `errores`; `ok` when it ran to the end.
    // A failure's SQLSTATE and message are read from the first error psql reported.
    static Resultado de(bool ok, const QByteArray &salida, const QByteArray &errores) {
        Resultado r;
        r.ok = ok;
        r.salida = QString::fromUtf8(salida);
        r.errores = QString::fromUtf8(errores);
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
    static Resultado agotado() {
        Resultado r;
        r.codigo = QStringLiteral("timeout");
        r.errores = QStringLiteral("psql no terminó en 60 s");
        return r;
    }
};

using Variables = QMap<QString, QString>;

class ConexionPsql {
public:
    // How psql runs a call: stopping at the first error or going on (each statement's
    // error then read through psql's ERROR and SQLSTATE variables), and with errors in
    // psql's verbose form (which carries the SQLSTATE) or its default one.
    struct Modo {
        bool pararEnError = true;
        bool detallado = true;
    };

    // `argumentos`: psql's options for the database, the output options included.
    ConexionPsql(QString programa, QStringList argumentos, QProcessEnvironment entorno)
        : programa_(std::move(programa)), argumentos_(std::move(argumentos)),
          entorno_(std::move(entorno)) {}
    ConexionPsql(const ConexionPsql &) = delete;
    ConexionPsql &operator=(const ConexionPsql &) = delete;
    ~ConexionPsql() { cerrar(); }

    // Runs `guion` (SQL and psql commands; `variables` are psql variables it may use as
    // :'name' or :"name") as one call.
    Resultado ejecutar(const QString &guion, const Variables &variables, Modo modo) {
        if (!p_ && !abrir()) return Resultado::de(false, {}, errorDeArranque().toUtf8());
        const QByteArray fin = marca(), limpio = marca();
        QByteArray texto = guion.toUtf8();
        if (modo.pararEnError) {
            // The statements go through a file of their own, which psql leaves at its first
            // error: the call stops there and psql goes on with the next one.
            if (!escribirLlamada(texto))
                return Resultado::de(false, {}, "no se pudo escribir " + rutaLlamada().toUtf8());
            texto = "\\unset qx_completo\n\\i " + citar(rutaLlamada()).toUtf8();
        }
        p_->write(textoLlamada(texto, variables, modo, fin, limpio));
        QByteArray salida, errores;
        const Lectura l = leerHasta(fin, salida, errores);
        if (l == Lectura::Agotada) {
            matar();
            return Resultado::agotado();
        }
        if (l == Lectura::Terminada) {
            // psql ended (it could not connect, or was told to quit): its own result.
            const bool ok = p_->exitStatus() == QProcess::NormalExit && p_->exitCode() == 0;
            p_.reset();
            salida_.clear();
            errores_.clear();
            return Resultado::de(ok, salida, errores);
        }
        // The reset must come back clean, or the next call gets a new session.
        QByteArray restoSalida, restoErrores;
        if (leerHasta(limpio, restoSalida, restoErrores) != Lectura::Marca ||
            restoErrores.contains("ERROR"))
            matar();
        return Resultado::de(!modo.pararEnError || restoSalida.contains(kCompleta), salida,
                             errores);
    }

    // `valor` as a single-quoted argument of a psql command, which reads it back as it stands.
    static QString citar(const QString &valor) {
        QString out = QStringLiteral("'");
        for (const QChar c : valor) {
            if (c == QLatin1Char('\''))
                out += QStringLiteral("''");
            else if (c == QLatin1Char('\\'))
                out += QStringLiteral("\\\\");
            else if (c == QLatin1Char('\n'))
                out += QStringLiteral("\\n");
            else if (c == QLatin1Char('\r'))
                out += QStringLiteral("\\r");
            else
                out += c;
        }
        return out + QLatin1Char('\'');
    }

    void cerrar() {
        if (!p_) return;
        p_->closeWriteChannel();
        if (!p_->waitForFinished(10000)) matar();
        p_.reset();
    }

private:
    enum class Lectura { Marca, Terminada, Agotada };

    bool abrir() {
        p_ = std::make_unique<QProcess>();
        p_->setProcessEnvironment(entorno_);
        p_->start(programa_, argumentos_);
        if (p_->waitForStarted(30000)) return true;
        p_.reset();
        return false;
    }
    QString errorDeArranque() const { return QStringLiteral("psql no arrancó: ") + programa_; }

    void matar() {
        if (!p_) return;
        p_->kill();
        p_->waitForFinished();
        p_.reset();
        salida_.clear();
        errores_.clear();
    }

    QByteArray marca() { return "@@qx-psql-" + QByteArray::number(++marcas_) + "@@"; }

    // psql's input for one call: `guion` between the call's settings and variables and the
    // markers, then the reset and its own marker. A call that stops at its first error
    // runs its statements from the call's file, whose last line (reached only when none
    // failed) sets qx_completo; psql says so after the call's marker.
    static QByteArray textoLlamada(const QByteArray &guion, const Variables &variables, Modo modo,
                                   const QByteArray &fin, const QByteArray &limpio) {
        QByteArray t = "\\set ON_ERROR_STOP off\n";
        t += modo.detallado ? "\\set VERBOSITY verbose\n" : "\\set VERBOSITY default\n";
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            t += "\\set " + it.key().toUtf8() + ' ' + citar(it.value()).toUtf8() + '\n';
        // A last statement without its semicolon runs here (or at the end of the call's
        // file), as at the end of a psql's input.
        t += guion + (modo.pararEnError ? "\n" : "\n;\n");
        t += "\\echo " + fin + "\n\\warn " + fin + '\n';
        if (modo.pararEnError)
            t += "\\if :{?qx_completo}\n\\echo " + QByteArray(kCompleta) + "\n\\endif\n";
        // Back to a new session: what this writes (a warning when there is no transaction
        // to roll back) is not the call's, and an error means the next call starts afresh.
        t += "\\set ON_ERROR_STOP off\nROLLBACK;\nDISCARD ALL;\n";
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            t += "\\unset " + it.key().toUtf8() + '\n';
        return t + "\\echo " + limpio + "\n\\warn " + limpio + '\n';
    }

    // The file of a call that stops at its first error: `guion` as psql reads a script with
    // ON_ERROR_STOP, a last statement without its semicolon run at its end.
    bool escribirLlamada(const QByteArray &guion) {
        if (!carpeta_) carpeta_ = std::make_unique<QTemporaryDir>();
        QFile f(rutaLlamada());
        return carpeta_->isValid() && f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write("\\set ON_ERROR_STOP on\n" + guion + "\n;\n\\set qx_completo on\n") >= 0;
    }
    QString rutaLlamada() const {
        return carpeta_ ? carpeta_->filePath(QStringLiteral("llamada.sql")) : QString();
    }

    // Takes out of `buffer` what came before the line `m` (into `antes`) and the line.
    static bool partir(QByteArray &buffer, const QByteArray &m, QByteArray &antes) {
        const QByteArray linea = m + '\n';
        qsizetype i = 0;
        if (!buffer.startsWith(linea)) {
            i = buffer.indexOf('\n' + linea);
            if (i < 0) return false;
            ++i;  // the newline that ends the line before is part of the output
        }
        antes = buffer.left(i);
        buffer.remove(0, i + linea.size());
        return true;
    }

    Lectura leerHasta(const QByteArray &m, QByteArray &salida, QByteArray &errores) {
        const QDeadlineTimer plazo(60000);
        bool enSalida = false, enErrores = false;
        for (;;) {
            salida_ += p_->readAllStandardOutput();
            errores_ += p_->readAllStandardError();
            if (!enSalida) enSalida = partir(salida_, m, salida);
            if (!enErrores) enErrores = partir(errores_, m, errores);
            if (enSalida && enErrores) return Lectura::Marca;
            if (p_->state() == QProcess::NotRunning) break;
            // Waits on the output the marker has not come on yet; the other is buffered.
            p_->setReadChannel(enSalida ? QProcess::StandardError : QProcess::StandardOutput);
            if (!p_->waitForReadyRead(int(plazo.remainingTime())) &&
                p_->state() != QProcess::NotRunning && plazo.hasExpired())
                return Lectura::Agotada;
        }
        p_->waitForFinished();
        salida_ += p_->readAllStandardOutput();
        errores_ += p_->readAllStandardError();
        if (!enSalida) salida = std::exchange(salida_, {});
        if (!enErrores) errores = std::exchange(errores_, {});
        return Lectura::Terminada;
    }

    QString programa_;
    QStringList argumentos_;
    QProcessEnvironment entorno_;
    std::unique_ptr<QProcess> p_;
    QByteArray salida_, errores_;  // read past the last marker
    int marcas_ = 0;
    std::unique_ptr<QTemporaryDir> carpeta_;  // of the call's file
    static constexpr const char *kCompleta = "@@qx-psql-completa@@";
};

}  // namespace qxtest::pg

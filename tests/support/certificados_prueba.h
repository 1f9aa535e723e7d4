/*
 * Runs openssl in a temporary folder to make two self-signed CAs and three certificates signed by
 * them, then reads the PEM files back into memory. crear() drives it all: each step needs the
 * files the earlier ones left in the folder, so the first failure ends the run with `ok` false.
 * The macro at the end turns that result into a skipped or failed test.
 */
#pragma once
// Certificates for the loopback HTTPS servers of the tests, made at test time with the
// openssl command line: a CA, a server of that CA (for IP 127.0.0.1 only), a client of
// that CA, and a client of another CA.

#include "support/soporte.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace qxtest {

struct CertificadosPrueba {
    QString carpeta;
    QByteArray caPem, servidorPem, servidorClavePem, clientePem, clienteClavePem;
    QByteArray ajenoPem, ajenoClavePem;  // a client of another CA
    bool ok = false;
    QString error;

    static bool openssl(const QString &carpeta, const QStringList &args, QString &error) {
        QProcess p;
        // Arguments name their files without a path, so they resolve inside `carpeta`.
        p.setWorkingDirectory(carpeta);
        p.start("openssl", args);
        // The wait, at most 60000 ms, also returns false when the program could not start; the
        // exit code counts only once it has finished.
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            error =
                "openssl " + args.join(' ') + ": " + QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        return true;
    }

    // A file that cannot be opened gives an empty array, just as an empty file does.
    static QByteArray leer(const QString &archivo) {
        QFile f(archivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static CertificadosPrueba crear() {
        CertificadosPrueba c;
        c.carpeta = carpetaTemporal();
        // Looked for first, so that a missing tool is reported as such and not as a failed
        // command.
        if (QStandardPaths::findExecutable("openssl").isEmpty()) {
            c.error = "openssl no está instalado";
            return c;
        }
        const QString d = c.carpeta;
        // -nodes leaves the key unencrypted, so no run stops to ask for a passphrase.
        auto ca = [&](const QString &n) {
            return openssl(d,
                           {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", n + ".key",
                            "-out", n + ".crt", "-days", "2", "-subj", "/CN=" + n, "-addext",
                            "basicConstraints=critical,CA:TRUE", "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign"},
                           c.error);
        };
        // Makes a key and a request, then signs the request with the key of `caN`, whose files
        // must already exist. The extensions come from the .ext file given when signing, not from
        // the request.
        auto hoja = [&](const QString &n, const QString &caN, const QString &ext) {
            QFile e(d + "/" + n + ".ext");
            if (!e.open(QIODevice::WriteOnly)) return false;
            e.write(ext.toUtf8());
            // Closing flushes the text to disk before openssl, another process, reads it.
            e.close();
            return openssl(d,
                           {"req", "-newkey", "rsa:2048", "-nodes", "-keyout", n + ".key", "-out",
                            n + ".csr", "-subj", "/CN=" + n},
                           c.error) &&
                   openssl(d,
                           {"x509", "-req", "-in", n + ".csr", "-CA", caN + ".crt", "-CAkey",
                            caN + ".key", "-CAcreateserial", "-out", n + ".crt", "-days", "2",
                            "-extfile", n + ".ext"},
                           c.error);
        };
        // Both CAs come before what they sign. If "cliente" fails, "ajeno" is not tried and
        // `error` keeps the message about "cliente". "ajeno" has the same extensions as "cliente",
        // so a server can tell it apart by its issuer.
        c.ok = ca("ca") && ca("otraca") &&
               hoja("servidor", "ca",
                    "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n") &&
               hoja("cliente", "ca", "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n") &&
               hoja("ajeno", "otraca", "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n");
        // On failure the PEM fields stay empty.
        if (!c.ok) return c;
        c.caPem = leer(d + "/ca.crt");
        c.servidorPem = leer(d + "/servidor.crt");
        c.servidorClavePem = leer(d + "/servidor.key");
        c.clientePem = leer(d + "/cliente.crt");
        c.clienteClavePem = leer(d + "/cliente.key");
        c.ajenoPem = leer(d + "/ajeno.crt");
        c.ajenoClavePem = leer(d + "/ajeno.key");
        return c;
    }
};

}  // namespace qxtest

// Makes the test certificates into `destino`, in a test slot: the test case is skipped on a
// machine whose openssl cannot make them, and fails on CI, where they must be made.
#define QXTEST_CREAR_CERTIFICADOS(destino)                                                         \
    do {                                                                                           \
        destino = qxtest::CertificadosPrueba::crear();                                             \
        if (!destino.ok) {                                                                         \
            if (qEnvironmentVariable("CI") == "true") QFAIL(qPrintable(destino.error));            \
            QSKIP(qPrintable("Sin certificados de prueba: " + destino.error));                     \
        }                                                                                          \
    } while (false)

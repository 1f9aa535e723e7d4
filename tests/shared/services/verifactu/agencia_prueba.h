#pragma once
// A test tax agency: an HTTPS server on 127.0.0.1 that demands a client certificate of
// its own CA and answers every request from a script. Its certificates are made at test
// time with the openssl command line: a CA, the server (for IP 127.0.0.1 only), a client
// of that CA, and a client of another CA that the server refuses.

#include "support/soporte.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>

#include <memory>
#include <vector>

namespace qxtest {

struct CertificadosPrueba {
    QString carpeta;
    QByteArray caPem, servidorPem, servidorClavePem, clientePem, clienteClavePem;
    QByteArray ajenoPem, ajenoClavePem;  // a client of another CA
    bool ok = false;
    QString error;

    static bool openssl(const QString &carpeta, const QStringList &args, QString &error) {
        QProcess p;
        p.setWorkingDirectory(carpeta);
        p.start("openssl", args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            error =
                "openssl " + args.join(' ') + ": " + QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        return true;
    }

    static QByteArray leer(const QString &archivo) {
        QFile f(archivo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static CertificadosPrueba crear() {
        CertificadosPrueba c;
        c.carpeta = carpetaTemporal();
        if (QStandardPaths::findExecutable("openssl").isEmpty()) {
            c.error = "openssl no está instalado";
            return c;
        }
        const QString d = c.carpeta;
        auto ca = [&](const QString &n) {
            return openssl(d,
                           {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", n + ".key",
                            "-out", n + ".crt", "-days", "2", "-subj", "/CN=" + n, "-addext",
                            "basicConstraints=critical,CA:TRUE", "-addext",
                            "keyUsage=critical,keyCertSign,cRLSign"},
                           c.error);
        };
        auto hoja = [&](const QString &n, const QString &caN, const QString &ext) {
            QFile e(d + "/" + n + ".ext");
            if (!e.open(QIODevice::WriteOnly)) return false;
            e.write(ext.toUtf8());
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
        c.ok = ca("ca") && ca("otraca") &&
               hoja("servidor", "ca",
                    "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                    "extendedKeyUsage=serverAuth\n") &&
               hoja("cliente", "ca", "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n") &&
               hoja("ajeno", "otraca", "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n");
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

class AgenciaPrueba : public QObject {
public:
    struct Guion {
        int status = 200;
        QByteArray cuerpo;
        QByteArray tipo = "text/xml; charset=UTF-8";
        bool sinRespuesta = false;
    };
    struct Peticion {
        QByteArray cabeceras;
        QByteArray cuerpo;
        QString clienteCn;
    };

    Guion guion;
    std::vector<Peticion> peticiones;

    explicit AgenciaPrueba(const CertificadosPrueba &c) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(c.servidorPem));
        tls.setPrivateKey(QSslKey(c.servidorClavePem, QSsl::Rsa));
        tls.setCaCertificates({QSslCertificate(c.caPem)});
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        servidor_.setSslConfiguration(tls);
        servidor_.setHandshakeTimeout(5000);
        QObject::connect(&servidor_, &QTcpServer::pendingConnectionAvailable, this,
                         [this] { aceptar(); });
        servidor_.listen(QHostAddress::LocalHost, 0);
    }

    quint16 puerto() const { return servidor_.serverPort(); }
    std::string url(const QString &host = "127.0.0.1") const {
        return QString("https://%1:%2/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP")
            .arg(host)
            .arg(puerto())
            .toStdString();
    }

private:
    void aceptar() {
        while (QTcpSocket *s = servidor_.nextPendingConnection()) {
            auto *ssl = qobject_cast<QSslSocket *>(s);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, ssl, buffer] {
                buffer->append(ssl->readAll());
                const qsizetype fin = buffer->indexOf("\r\n\r\n");
                if (fin < 0) return;
                const QByteArray cab = buffer->left(fin);
                qsizetype largo = 0;
                for (const QByteArray &l : cab.split('\n'))
                    if (l.toLower().startsWith("content-length:"))
                        largo = l.mid(15).trimmed().toLongLong();
                if (buffer->size() < fin + 4 + largo) return;
                peticiones.push_back(
                    {cab, buffer->mid(fin + 4, largo),
                     ssl->peerCertificate().subjectInfo(QSslCertificate::CommonName).value(0)});
                buffer->clear();
                if (guion.sinRespuesta) return;
                QByteArray r = "HTTP/1.1 " + QByteArray::number(guion.status) +
                               " X\r\nContent-Type: " + guion.tipo +
                               "\r\nContent-Length: " + QByteArray::number(guion.cuerpo.size()) +
                               "\r\nConnection: close\r\n\r\n" + guion.cuerpo;
                ssl->write(r);
                ssl->disconnectFromHost();
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    QSslServer servidor_;
};

}  // namespace qxtest

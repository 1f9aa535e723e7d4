#pragma once
// A test tax agency: an HTTPS server on 127.0.0.1 that demands a client certificate of
// its own CA (see support/certificados_prueba.h) and answers every request from a script;
// a company of the program signed up to send to it, and the program's sender to it.

#include "core/backend/backend.h"
#include "shared/services/verifactu/transporte_verifactu.h"
#include "shared/services/verifactu/verifactu_envio_service.h"
#include "support/certificados_prueba.h"
#include "support/soporte.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <memory>
#include <vector>

namespace qxtest {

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

// VeriFactu switched on for `empresa` (pre-production, producer B11111111, installation
// numbered with the company's id), with the client certificate of `c` stored as its own.
inline void activarVerifactu(qx::Backend &b, const std::string &empresa,
                             const CertificadosPrueba &c) {
    esperar(b.insert("verifactu_sif_config", qx::Json{{"empresa_id", empresa},
                                                      {"verifactu_activo", true},
                                                      {"entorno_aeat", "preproduccion"},
                                                      {"productor_nif", "B11111111"},
                                                      {"numero_instalacion", empresa}}));
    esperar(
        b.rpc("guardar_verifactu_certs", qx::Json{{"p_empresa_id", empresa},
                                                  {"p_cert_pem", c.clientePem.toStdString()},
                                                  {"p_key_pem", c.clienteClavePem.toStdString()}}));
}

// The program's sender, to the agency's address, trusting the agency's own CA.
inline qx::FabricaEnvioVerifactu envioAgencia(const AgenciaPrueba &agencia,
                                              const CertificadosPrueba &c) {
    qx::TransporteMtls::Opciones opciones;
    opciones.autoridadesAdicionales = {c.caPem};
    opciones.cabecera = std::chrono::milliseconds(10000);
    auto transporte = std::make_shared<qx::TransporteMtls>(opciones);
    qx::DireccionesAeat direcciones{
        QString("https://127.0.0.1:%1").arg(agencia.puerto()).toStdString(), ""};
    return qx::fabricaEnvioReal(direcciones, transporte);
}

}  // namespace qxtest

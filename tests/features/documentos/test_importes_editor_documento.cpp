// The amounts of an invoice made from an amount already charged or agreed, through the
// editor: a workshop repair charged with its budget (VAT included), alone or with a line
// added at a three-decimal net price, a ticket turned into
// an invoice and a partial invoice of a chaptered budget (a three-decimal net price, a
// measured quantity). For each, the editor's totals, the stored row, the printed PDF and
// the tax record give the same base and quota per rate and the same total, worked out
// here by hand; the price inputs read back as the stored prices; and «Editar» ›
// «Guardar» with nothing changed leaves every stored amount as it was.

#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "features/documentos/editor_documento_controlador.h"
#include "sesion/sesion.h"
#include "shared/printing/documento_pdf.h"
#include "shared/procesos/proceso_factura_parcial.h"
#include "shared/procesos/proceso_factura_taller.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "shared/services/alta_empresa.h"
#include "shared/services/verifactu/verifactu_xml_builder.h"
#include "support/backend_memoria.h"
#include "support/reloj_instalado.h"
#include "support/soporte.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QTest>

using namespace qx;
using namespace qx::documentos;
using qxtest::esperar;

namespace importes_editor {

// The lines of an invoice as its source process makes them.
std::vector<LineaDocumento> lineasDe(const QString &origen) {
    if (origen.startsWith(QStringLiteral("taller"))) {
        const double presupuesto = origen.section(QLatin1Char(' '), 1, 1).toDouble();
        ProcesoFacturaTaller::Registro r;
        r.id = nuevoUuid();
        r.numero = "R-0001";
        r.concepto = "Cambio de pantalla";
        std::vector<LineaDocumento> ls{ProcesoFacturaTaller::lineaFactura(
            r, ProcesoFacturaTaller::importes(presupuesto, true, 21), 21)};
        // "taller 35 8.264": a line added by hand at a net price of three decimals.
        if (const QString neto = origen.section(QLatin1Char(' '), 2, 2); !neto.isEmpty()) {
            LineaDocumento l;
            l.productoId = "funda";
            l.nombre = "Funda";
            l.precio = neto.toDouble();
            l.cantidad = 1;
            l.iva = 21;
            l.unidad = "ud.";
            ls.push_back(l);
        }
        return ls;
    }
    if (origen == QStringLiteral("ticket")) {
        std::vector<LineaTicket> t(2);
        t[0].nombre = "Caña";
        t[0].precio = 3.35;
        t[0].cantidad = 2;
        t[0].iva = 10;
        t[1].nombre = "Cargador";
        t[1].precio = 4.90;
        t[1].cantidad = 1;
        t[1].iva = 21;
        return HistorialTicketsRepository::lineasFactura(t);
    }
    // A partial invoice: a tiled floor measured 4,35 × 4,795 m at 12,345 €/m², and
    // 0,347 units at 3,333 €.
    std::vector<Partida> partidas(2);
    partidas[0].id = nuevoUuid();
    partidas[0].nombre = "Solado";
    partidas[0].unidadMedida = "m2";
    partidas[0].precioUnitario = 12.345;
    Medicion m;
    m.ancho = 4.35;
    m.alto = 4.795;
    partidas[0].mediciones = {m};
    partidas[1].id = nuevoUuid();
    partidas[1].nombre = "Rejuntado";
    partidas[1].precioUnitario = 3.333;
    partidas[1].cantidad = 0.347;
    return ProcesoFacturaParcial::lineas(partidas, 21);
}

// "21.00:123.88:26.02" per group of the registration XML.
QStringList gruposDelRegistro(const std::string &xml) {
    QStringList r;
    const QString x = QString::fromStdString(xml);
    const QRegularExpression re(
        QStringLiteral(
            "<sf:DetalleDesglose>.*?<sf:TipoImpositivo>([^<]*)</sf:TipoImpositivo>.*?"
            "<sf:BaseImponibleOimporteNoSujeto>([^<]*)</sf:BaseImponibleOimporteNoSujeto>.*?"
            "<sf:CuotaRepercutida>([^<]*)</sf:CuotaRepercutida>"),
        QRegularExpression::DotMatchesEverythingOption);
    auto it = re.globalMatch(x);
    while (it.hasNext()) {
        const auto m = it.next();
        r << m.captured(1) + ":" + m.captured(2) + ":" + m.captured(3);
    }
    return r;
}

QString textoDelPdf(const QByteArray &pdf) {
    QBuffer b;
    b.setData(pdf);
    b.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&b);
    QString t;
    for (int i = 0; i < doc.pageCount(); ++i) t += doc.getAllText(i).text() + QLatin1Char('\n');
    // A no-break space reads as a blank: what matters is that the unit stays on the line.
    return t.replace(QChar(0x00A0), QLatin1Char(' '));
}

// "21.00:123.88:26.02", the form of the XML, from a group in euros.
QString grupoComoRegistro(double tipo, double base, double cuota) {
    return formatearFijo(tipo) + ":" + formatearFijo(base) + ":" + formatearFijo(cuota);
}

}  // namespace importes_editor

class TestImportesEditorDocumento : public QObject {
    Q_OBJECT

    std::unique_ptr<SqliteBackend> backend_;
    std::unique_ptr<PreferenciasMemoria> prefs_;
    std::unique_ptr<Sesion> sesion_;
    std::unique_ptr<Repositorios> repos_;
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

    std::unique_ptr<EditorDocumentoControlador> abrir(const std::string &id) {
        EditorDocumentoControlador::Entorno e;
        e.push = e.volver = [](const QString &) {};
        auto c = std::make_unique<EditorDocumentoControlador>(*repos_, *sesion_, std::nullopt, id,
                                                              std::move(e));
        c->iniciar();
        for (int i = 0; i < 500 && c->carga() == EditorDocumentoControlador::Carga::cargando; ++i)
            qxtest::procesarEventos(10);
        return c;
    }

    // A company of its own, with or without VeriFactu; the signed-in employee works in it.
    std::string empresa(bool verifactu) {
        const std::string email = nuevoUuid().substr(0, 8) + "@taller.es";
        const std::string id = crearEmpresa(*backend_, email, "secreto123", "Taller Sol").empresaId;
        Json cif{{"cif", "B98765430"}};
        esperar(backend_->update(Query("config").eq("empresa_id", id), cif));
        if (verifactu)
            esperar(backend_->insert("verifactu_sif_config",
                                     Json{{"empresa_id", id}, {"verifactu_activo", true}}));
        QXUser u;
        u.id = nuevoUuid();
        u.empresaId = id;
        u.nombre = "Ana";
        u.rol = UserRole::admin;
        sesion_->currentUser = u;
        sesion_->usuarioActivo = u;
        return id;
    }

    Documento crear(const std::string &empresa, std::vector<LineaDocumento> lineas) {
        Cliente c;
        c.id = nuevoUuid();
        c.nombre = "Ferretería Sol";
        c.nif = "B98765430";
        esperar(repos_->clientes(empresa).crear(c));
        return esperar(repos_->documentos(empresa).crear(c, std::move(lineas), std::nullopt,
                                                         TipoDocumento::factura));
    }

    Json fila(const std::string &id) {
        return backend_->seleccionar(Query("documentos").eq("id", id)).at(0);
    }

private Q_SLOTS:
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC));
        backend_ = std::make_unique<SqliteBackend>(qxtest::opcionesEnMemoria());
        prefs_ = std::make_unique<PreferenciasMemoria>();
        sesion_ = std::make_unique<Sesion>(*prefs_);
        repos_ = std::make_unique<Repositorios>(*backend_);
    }
    void cleanup() {
        repos_.reset();
        sesion_.reset();
        backend_.reset();
        reloj_.reset();
    }

    void mismosImportes_data() {
        QTest::addColumn<QString>("origen");
        // "rate:base:quota" per group, as the registration XML writes them, and the total.
        QTest::addColumn<QStringList>("grupos");
        QTest::addColumn<QString>("total");
        // Texts the printed invoice must hold (quantities with their unit).
        QTest::addColumn<QStringList>("impresos");
        QTest::newRow("taller 35,00") << "taller 35" << QStringList{"21.00:28.93:6.07"} << "35.00"
                                      << QStringList{"28,93", "6,07", "35,00", "1 ud."};
        QTest::newRow("taller 149,90") << "taller 149.90" << QStringList{"21.00:123.88:26.02"}
                                       << "149.90" << QStringList{"123,88", "26,02", "149,90"};
        // The line at 8,264 takes the invoice off the amount charged: every line net,
        // 28,93 + 8,26 = 37,19; VAT 7,8099 → 7,81; 45,00.
        QTest::newRow("taller y línea de tres decimales")
            << "taller 35 8.264" << QStringList{"21.00:37.19:7.81"} << "45.00"
            << QStringList{"37,19", "7,81", "45,00", "Funda 1 ud. 8,26"};
        QTest::newRow("ticket convertido")
            << "ticket" << QStringList{"10.00:6.09:0.61", "21.00:4.05:0.85"} << "11.60"
            << QStringList{"6,09", "0,61", "4,05", "0,85", "11,60"};
        QTest::newRow("factura parcial")
            << "parcial" << QStringList{"21.00:258.66:54.32"} << "312.98"
            << QStringList{"258,66", "54,32", "312,98", "257,50", "1,16", "20,858 m²", "0,347 ud"};
    }
    void mismosImportes() {
        QFETCH(QString, origen);
        QFETCH(QStringList, grupos);
        QFETCH(QString, total);
        QFETCH(QStringList, impresos);
        using namespace importes_editor;

        // The tax record, made when the invoice is issued with VeriFactu on.
        {
            const std::string e = empresa(true);
            const Documento d = crear(e, lineasDe(origen));
            const Json f = fila(d.id);
            QCOMPARE(QString::fromStdString(f.at("verifactu_importe_total").get<std::string>()),
                     total);
            const Documento guardado = *esperar(repos_->documentos(e).buscarPorId(d.id));
            const std::string xml = VerifactuXmlBuilder::buildSoap("B98765430", SifConfig{},
                                                                   guardado, {}, "Taller Sol");
            QCOMPARE(gruposDelRegistro(xml), grupos);
        }

        // The same invoice without VeriFactu, open in the editor.
        const std::string e = empresa(false);
        const Documento d = crear(e, lineasDe(origen));
        const Json antes = fila(d.id);
        auto c = abrir(d.id);
        QVERIFY(c->documento());
        const TotalesEditor t = c->totales();
        QStringList enPantalla;
        for (const GrupoIva &g : t.grupos) enPantalla << grupoComoRegistro(g.iva, g.base, g.cuota);
        std::sort(enPantalla.begin(), enPantalla.end());
        QStringList esperados = grupos;
        std::sort(esperados.begin(), esperados.end());
        QCOMPARE(enPantalla, esperados);
        QCOMPARE(formatearFijo(t.total), total);
        QCOMPARE(formatearFijo(t.subtotal + t.totalIva), total);
        // The stored row says the same.
        QCOMPARE(formatearFijo(antes.at("total").get<double>()), total);
        QCOMPARE(formatearFijo(antes.at("subtotal").get<double>()), formatearFijo(t.subtotal));
        QCOMPARE(formatearFijo(antes.at("total_iva").get<double>()), formatearFijo(t.totalIva));
        // Each price and quantity input shows the stored number to its last digit (to the
        // 15 significant digits a double holds), in the Spanish form.
        for (const LineaEditable &l : c->lineas()) {
            const PrecioVinculado p(l.precio, l.iva, l.precioConIva);
            const double neto = leerNumeroLinea(p.textoNeto()).value_or(-1);
            const double cantidad = leerNumeroLinea(textoNumeroLinea(l.cantidad)).value_or(-1);
            QVERIFY2(std::fabs(neto - l.precio) <= 1e-13 * std::fabs(l.precio),
                     qPrintable(p.textoNeto()));
            QVERIFY2(std::fabs(cantidad - l.cantidad) <= 1e-13 * std::fabs(l.cantidad),
                     qPrintable(textoNumeroLinea(l.cantidad)));
            QVERIFY2(!p.textoBruto().contains(QLatin1Char('.')), qPrintable(p.textoBruto()));
        }

        // The printed invoice.
        const QString pdf = textoDelPdf(esperar(DocumentoPdf::generar(*c->documento(), {})));
        QVERIFY2(pdf.contains(QStringLiteral("TOTAL")), qPrintable(pdf));
        for (const QString &x : impresos) QVERIFY2(pdf.contains(x), qPrintable(x + "\n" + pdf));
        QVERIFY2(!pdf.contains(QRegularExpression(QStringLiteral("\\b\\d+\\.\\d{2,3}\\b"))),
                 qPrintable(pdf));

        // «Editar» › «Guardar» with nothing changed: every stored amount as it was.
        c->empezarEdicion();
        esperar(c->guardar());
        QVERIFY(!c->editando());
        const Json despues = fila(d.id);
        for (const char *col : {"lineas", "subtotal", "total_iva", "total"})
            QCOMPARE(QString::fromStdString(despues.at(col).dump()),
                     QString::fromStdString(antes.at(col).dump()));
        const QString pdf2 = textoDelPdf(esperar(DocumentoPdf::generar(*c->documento(), {})));
        QCOMPARE(pdf2, pdf);
    }
};

QTEST_MAIN(TestImportesEditorDocumento)
#include "test_importes_editor_documento.moc"

// Nothing printed is lost without a word. Every printout a screen starts, as the list of
// AvisoImpresion::todos() names them (a printout added there is driven here the day it is
// added, or this test fails for want of a way to start it), is started as the user starts
// it: with no printer chosen, with a printer that refuses the job, on a printer by name and
// as a PDF file. Each time a notice says what happened: the reason it did not print, the
// printer it went to, or the saved file's path. What the printout followed stays done: a
// receipt that did not print leaves the sale charged.

#include "core/platform/fuentes.h"
#include "core/util/uuid.h"
#include "features/informes/cierres_screen.h"
#include "features/informes/dialog_detalle_ticket.h"
#include "features/informes/tarjeta_cierre.h"
#include "features/informes/tickets_screen.h"
#include "features/taller/detalle_taller_sheet.h"
#include "features/tpv/cobro/dialog_cobro.h"
#include "features/tpv/dialogos_tpv.h"
#include "features/tpv/tpv_screen.h"
#include "informes/entorno_informes_app.h"
#include "sesion/router/rutas.h"
#include "shared/models/presupuesto_capitulado.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/cierre_printer.h"
#include "shared/repositories/banco.h"
#include "shared/repositories/ticket_repository.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/qx_theme.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"
#include "support/reloj_instalado.h"

#include <QAbstractButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <map>

using qx::AvisoImpresion;
using Impreso = qx::AvisoImpresion::Impreso;
// Named apart: the test programs put many test files into one unit.
namespace avisos_impresion {

using namespace qxtest::impresion;

// How this device's printers stand when the printout starts.
enum class Situacion {
    SinImpresora,    // none installed, none named, nobody to answer a print dialog
    ImpresoraFalla,  // "TM-T20" installed and named; the spooler refuses the job and the
                     // print dialog cannot reach it
    Impresora,       // "TM-T20" installed and named; it takes the job
    Pdf,             // the printers' type is "pdf": the printout is saved as a file
};

const QString kImpresora = QStringLiteral("TM-T20");

const char *nombreSituacion(Situacion s) {
    switch (s) {
    case Situacion::SinImpresora:
        return "sin impresora";
    case Situacion::ImpresoraFalla:
        return "impresora que falla";
    case Situacion::Impresora:
        return "impresora";
    case Situacion::Pdf:
        return "pdf";
    }
    return "?";
}

// The recording printers, dialog and share of one situation, and its printer settings.
struct Impresion {
    Situacion situacion;
    std::shared_ptr<ImpresorasGrabadas> impresoras = std::make_shared<ImpresorasGrabadas>();
    std::shared_ptr<DialogGrabado> dialogo;  // null: no print dialog can be shown
    std::shared_ptr<CompartirGrabado> compartir = std::make_shared<CompartirGrabado>();

    explicit Impresion(Situacion s) : situacion(s) {
        if (s != Situacion::SinImpresora) impresoras->instaladas = {{kImpresora, true}};
        impresoras->respuesta = s != Situacion::ImpresoraFalla;
        if (s != Situacion::SinImpresora) dialogo = std::make_shared<DialogGrabado>();
        if (dialogo) dialogo->falla = s == Situacion::ImpresoraFalla;
    }
    // The three printer roles of `c` as the situation has them.
    void ajustar(qx::TenantConfig &c) const {
        const std::string tipo = situacion == Situacion::Pdf ? "pdf" : "termica";
        c.impresoraTipo = c.impresoraComandaTipo = c.impresoraDocumentosTipo = tipo;
        std::optional<std::string> nombre;
        if (situacion == Situacion::ImpresoraFalla || situacion == Situacion::Impresora)
            nombre = kImpresora.toStdString();
        c.impresoraNombre = c.impresoraComandaNombre = c.impresoraDocumentosNombre = nombre;
    }
    qx::TicketPrinter::Entorno entornoTicket() const {
        qx::TicketPrinter::Entorno e;
        e.impresoras = impresoras;
        e.dialogo = dialogo;
        e.compartir = compartir;
        return e;
    }
    void instalarEn(qx::EntornoImpresion &e) const {
        e.impresoras = impresoras;
        e.dialogo = dialogo;
        e.compartir = compartir;
    }
};

// Up to 15 s for a state: long enough for a loaded machine, short enough that a run
// where every notice is missing still ends within the test's time.
bool llega(const std::function<bool()> &estado) { return QTest::qWaitFor(estado, 15000); }

// The notices shown once the first one is up; a text that says what did not come
// when nothing came.
QStringList avisosAlLlegar(const char *que) {
    if (!llega([] { return !qxtest::textosAvisos().isEmpty(); }))
        return {QStringLiteral("(ningún aviso tras %1)").arg(QString::fromUtf8(que))};
    // A bar over a dialog of its own window is found from that window and from the one
    // it belongs to.
    QStringList avisos = qxtest::textosAvisos();
    avisos.removeDuplicates();
    return avisos;
}

bool pulsar(QWidget *dentro, const char *nombre) {
    auto *b = dentro ? dentro->findChild<QAbstractButton *>(QLatin1String(nombre)) : nullptr;
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
}

QStringList fallo(const QString &texto) { return {QStringLiteral("(") + texto + ")"}; }

// ------------------------------------------------------------------ the till's printouts

// A company on the embedded backend and a window over which the payment dialog opens.
struct Mostrador {
    Impresion impresion;
    qxtest::Banco b{true};
    qx::Repositorios repos{b.backend};
    qx::TenantConfig config;
    std::unique_ptr<QWidget> ventana = std::make_unique<QWidget>();

    explicit Mostrador(Situacion s) : impresion(s) {
        config.cif = "B98765430";
        impresion.ajustar(config);
        ventana->resize(900, 700);
        ventana->show();
    }
    ~Mostrador() {
        qxtest::borrarDialogos();
        ventana.reset();
    }
    std::shared_ptr<qx::TicketPrinter> impresora() const {
        return std::make_shared<qx::TicketPrinter>(impresion.entornoTicket());
    }
    qx::EntornoCobro entorno() {
        qx::EntornoCobro e;
        e.repositorios = &repos;
        e.empresaId = b.empresa;
        e.config = [this] { return config; };
        e.impresora = impresora();
        e.compartir = impresion.compartir;
        return e;
    }
    // A sale of 12,35 € whose receipt is only previewed (the printer switch is off).
    static qx::VentaCobro venta() {
        qx::VentaCobro v;
        qx::LineaTPV l;
        l.id = "cafe";
        l.nombre = "Café";
        l.precio = 12.35;
        l.cantidad = 1;
        v.lineas = {l};
        v.total = 12.35;
        v.impresoraActiva = false;
        return v;
    }
};

// The receipt's «Imprimir» in its dialog after the charge.
QStringList reciboCobrado(Situacion s) {
    Mostrador m(s);
    auto cobro = qx::abrirCobro(m.ventana.get(), m.entorno(), Mostrador::venta(), {});
    qx::DialogCobro *d = nullptr;
    if (!llega([&] { return (d = qxtest::dialogoAbierto<qx::DialogCobro>()) != nullptr; }))
        return fallo("no se abrió el cobro");
    if (!pulsar(d, "metodo_tarjeta") || !pulsar(d, "btn_confirmar"))
        return fallo("no se pudo cobrar");
    QDialog *recibo = nullptr;
    if (!llega([&] { return (recibo = qxtest::dialogoAbierto("vista_previa_ticket")) != nullptr; }))
        return fallo("no se mostró el ticket cobrado");
    if (!pulsar(recibo, "btn_imprimir_recibo")) return fallo("no hay «Imprimir»");
    QStringList avisos = avisosAlLlegar("«Imprimir» del ticket cobrado");
    pulsar(recibo, "btn_cerrar_previa");
    const qx::ResultadoCobro r = qxtest::esperar(std::move(cobro));
    // The sale stays charged, whatever the receipt did.
    if (r.fin != qx::ResultadoCobro::Fin::Cobrado || m.b.filas("tickets").size() != 1)
        avisos << QStringLiteral("(el cobro no quedó hecho)");
    return avisos;
}

// «Imprimir en impresora de tickets» of the preview before charging.
QStringList reciboProvisional(Situacion s) {
    Mostrador m(s);
    auto cobro = qx::abrirCobro(m.ventana.get(), m.entorno(), Mostrador::venta(), {});
    qx::DialogCobro *d = nullptr;
    if (!llega([&] { return (d = qxtest::dialogoAbierto<qx::DialogCobro>()) != nullptr; }))
        return fallo("no se abrió el cobro");
    if (!pulsar(d, "btn_vista_previa")) return fallo("no hay vista previa");
    QDialog *previa = nullptr;
    if (!llega([&] { return (previa = qxtest::dialogoAbierto("vista_previa_ticket")) != nullptr; }))
        return fallo("no se mostró la vista previa");
    if (!pulsar(previa, "btn_imprimir_previa")) return fallo("no hay «Imprimir»");
    QStringList avisos = avisosAlLlegar("«Imprimir» de la vista previa");
    pulsar(previa, "btn_cerrar_previa");
    llega([] { return !qxtest::dialogoAbierto("vista_previa_ticket"); });
    pulsar(d, "btn_cancelar");
    qxtest::esperar(std::move(cobro));
    return avisos;
}

// «Imprimir ticket regalo» of the gift ticket's dialog.
QStringList ticketRegalo(Situacion s) {
    Mostrador m(s);
    std::shared_ptr<qx::TicketPrinter> p = m.impresora();
    qx::GanchosTpv g;
    g.pdfRegalo = [p](std::vector<qx::LineaTicket> l, qx::TenantConfig c) {
        return p->generarPdfBytesRegalo(std::move(l), std::move(c));
    };
    g.imprimirRegalo = [p](std::vector<qx::LineaTicket> l, qx::TenantConfig c) {
        return p->imprimirRegalo(std::move(l), std::move(c));
    };
    QDialog *d =
        qx::mostrarDialogoTicketRegalo(m.ventana.get(), {linea("Camiseta", 20, 1)}, m.config, g);
    if (!pulsar(d, "botonImprimirRegalo")) return fallo("no hay «Imprimir ticket regalo»");
    return avisosAlLlegar("«Imprimir ticket regalo»");
}

// ------------------------------------------------------------------ through the program

// The program on the embedded backend, its printers those of the situation.
struct Programa {
    Impresion impresion;
    qxtest::EntornoInformesApp e;

    explicit Programa(Situacion s) : impresion(s) {
        impresion.instalarEn(e.app->impresion());
        qx::TenantConfig c = e.sesion().tenantConfig.value();
        impresion.ajustar(c);
        e.sesion().tenantConfig = c;
    }
    ~Programa() { qxtest::borrarDialogos(); }
};

// The sales history's «Imprimir» of a charged ticket.
QStringList copiaTicket(Situacion s) {
    Programa p(s);
    qx::TicketRepository repo(*p.e.backend, p.e.empresa.empresaId);
    qx::TicketRepository::Venta v;
    v.lineas = {linea("Menú del día", 12.5, 1)};
    v.total = 12.5;
    v.metodoPago = "tarjeta";
    qxtest::esperar(repo.crearTicket(std::move(v)));
    p.e.app->router().go(QString(qx::rutas::kVentasTickets));
    qx::TicketsScreen *tickets = nullptr;
    if (!llega([&] {
            tickets = p.e.pantalla<qx::TicketsScreen>();
            return tickets && tickets->tarjetas().size() == 1;
        }))
        return fallo("no se listó el ticket");
    QTest::mouseClick(tickets->tarjetas().front(), Qt::LeftButton);
    qx::DialogDetalleTicket *d = nullptr;
    if (!llega([&] {
            d = p.e.dialogoAbierto<qx::DialogDetalleTicket>("DialogoDetalleTicket");
            return d && d->releido();
        }))
        return fallo("no se abrió el detalle del ticket");
    if (!pulsar(d, "imprimir")) return fallo("no hay «Imprimir»");
    return avisosAlLlegar("«Imprimir» del detalle del ticket");
}

// The closings history's reprint of a closing, on the roll printout of the program.
QStringList cierreCaja(Situacion s) {
    Programa p(s);
    qx::CierrePrinterRollo::Entorno rollo;
    rollo.dialogo = p.impresion.dialogo;
    auto antes = qx::CierrePrinter::establecer(std::make_shared<qx::CierrePrinterRollo>(rollo));
    qxtest::esperar(
        p.e.backend->insert("cierres", qx::Json{{"id", qx::nuevoUuid()},
                                                {"empresa_id", p.e.empresa.empresaId},
                                                {"abierta_en", "2025-06-09T07:00:00.000Z"},
                                                {"cerrada_en", "2025-06-09T16:05:00.000Z"},
                                                {"total_ventas", 25.5},
                                                {"num_tickets", 2}}));
    p.e.app->router().go(QString(qx::rutas::kInformesCierres));
    qx::CierresScreen *cierres = nullptr;
    QStringList avisos;
    if (!llega([&] {
            cierres = p.e.pantalla<qx::CierresScreen>();
            return cierres && cierres->tarjetas().size() == 1;
        }))
        avisos = fallo("no se listó el cierre");
    else {
        cierres->tarjetas().front()->botonImprimir()->click();
        avisos = avisosAlLlegar("la reimpresión del cierre");
    }
    qx::CierrePrinter::establecer(antes);
    return avisos;
}

// The workshop detail sheet's «Ticket» or «Parte» of a stored repair.
QStringList registroTaller(Situacion s, const char *boton) {
    Programa p(s);
    qx::Reparacion r = reparacionTaller();
    r.empresaId = p.e.empresa.empresaId;
    qx::Json fila = r.toRow();
    fila["id"] = r.id;
    qxtest::esperar(p.e.backend->insert("reparaciones", fila));
    auto *hoja = new qx::DetalleTallerSheet(&p.e.app->ventana(), p.e.app->contexto(), r);
    hoja->show();
    if (!pulsar(hoja, boton)) return fallo(QStringLiteral("no hay «%1»").arg(boton));
    return avisosAlLlegar(boton);
}

// The first shown button called `nombre` on the current page, once there is one.
QAbstractButton *botonALaVista(Programa &p, const char *nombre) {
    QAbstractButton *boton = nullptr;
    llega([&] {
        QWidget *pagina = p.e.pagina();
        if (!pagina) return false;
        for (auto *b : pagina->findChildren<QAbstractButton *>(QLatin1String(nombre)))
            if (b->isVisible() && b->isEnabled()) boton = b;
        return boton != nullptr;
    });
    return boton;
}

// «Imprimir PDF» of a stored invoice's card in the invoices list.
QStringList documento(Situacion s) {
    Programa p(s);
    qxtest::esperar(
        p.e.backend->insert("documentos", qx::Json{{"id", qx::nuevoUuid()},
                                                   {"empresa_id", p.e.empresa.empresaId},
                                                   {"tipo", "factura"},
                                                   {"serie", "F"},
                                                   {"numero", "F2025-0001"},
                                                   {"cliente_nombre", "Talleres Ruiz"},
                                                   {"fecha", "2025-06-05T10:00:00Z"},
                                                   {"total", 12.1}}));
    p.e.app->router().go(QString(qx::rutas::kFacturas));
    QAbstractButton *imprimir = botonALaVista(p, "imprimirTarjeta");
    if (!imprimir) return fallo("no se listó la factura");
    imprimir->click();
    return avisosAlLlegar("«Imprimir» de la factura");
}

// «Imprimir PDF» of a stored chaptered budget's card in its list.
QStringList presupuestoCapitulado(Situacion s) {
    Programa p(s);
    qx::PresupuestoCapitulado presupuesto;
    presupuesto.id = qx::nuevoUuid();
    presupuesto.numero = 1;
    presupuesto.titulo = "Reforma de cocina";
    qxtest::esperar(
        p.e.backend->insert("presupuestos_capitulados", presupuesto.toRow(p.e.empresa.empresaId)));
    p.e.app->router().go(QString(qx::rutas::kGestionPresupuestosCapitulados));
    QAbstractButton *imprimir = botonALaVista(p, "imprimirTarjeta");
    if (!imprimir) return fallo("no se listó el presupuesto");
    imprimir->click();
    return avisosAlLlegar("«Imprimir PDF» del presupuesto");
}

// How each printout is started, and what the user presses; every entry of
// AvisoImpresion::todos() has one.
struct Manera {
    const char *boton;
    std::function<QStringList(Situacion)> pulsar;
};
std::map<Impreso, Manera> disparadores() {
    return {
        {Impreso::Recibo, {"«Imprimir» del ticket cobrado", reciboCobrado}},
        {Impreso::ReciboProvisional, {"«Imprimir» de la vista previa", reciboProvisional}},
        {Impreso::TicketRegalo, {"«Imprimir ticket regalo»", ticketRegalo}},
        {Impreso::CopiaTicket, {"«Imprimir» del historial", copiaTicket}},
        {Impreso::CierreCaja, {"reimpresión del cierre", cierreCaja}},
        {Impreso::TicketTaller,
         {"«Ticket» del taller", [](Situacion s) { return registroTaller(s, "botonTicket"); }}},
        {Impreso::ParteTaller,
         {"«Parte» del taller", [](Situacion s) { return registroTaller(s, "botonParte"); }}},
        {Impreso::Documento, {"«Imprimir PDF» de la factura", documento}},
        {Impreso::PresupuestoCapitulado, {"«Imprimir PDF» del presupuesto", presupuestoCapitulado}},
    };
}

// The notice each printout gives in each situation it can meet (the Z always goes
// through the print dialog, so it meets no printer by name and no PDF).
std::map<Situacion, QString> esperados(Impreso que) {
    const QString sinTicketera = QStringLiteral(
        "No hay ninguna impresora elegida para los tickets. Elígela en Opciones → Impresoras.");
    const QString rechazado =
        QStringLiteral("No se pudo imprimir en «TM-T20». Puedes volver a imprimirlo.");
    const QString pdf = QStringLiteral("PDF guardado en ");
    switch (que) {
    case Impreso::Recibo:
    case Impreso::ReciboProvisional:
    case Impreso::CopiaTicket:
    case Impreso::TicketRegalo:
        return {{Situacion::SinImpresora, sinTicketera},
                {Situacion::ImpresoraFalla, rechazado},
                {Situacion::Impresora, AvisoImpresion::textoEnviado(que, kImpresora)},
                {Situacion::Pdf, pdf}};
    case Impreso::CierreCaja:
        return {{Situacion::SinImpresora,
                 QStringLiteral("Error al imprimir: No hay diálogo de impresión en este equipo")},
                {Situacion::ImpresoraFalla,
                 QStringLiteral("Error al imprimir: la impresora no responde")}};
    case Impreso::TicketTaller:
        return {{Situacion::SinImpresora,
                 QStringLiteral("Error al imprimir ticket: No hay ninguna impresora instalada")},
                {Situacion::ImpresoraFalla,
                 QStringLiteral("Error al imprimir ticket: No se pudo imprimir en «TM-T20»")},
                {Situacion::Impresora, AvisoImpresion::textoEnviado(que, kImpresora)},
                {Situacion::Pdf, pdf}};
    case Impreso::ParteTaller:
        return {{Situacion::SinImpresora,
                 QStringLiteral("Error al imprimir: No se puede abrir el diálogo de impresión")},
                {Situacion::ImpresoraFalla,
                 QStringLiteral("Error al imprimir: la impresora no responde")},
                {Situacion::Impresora, AvisoImpresion::textoEnviado(que, kImpresora)},
                {Situacion::Pdf, pdf}};
    case Impreso::Documento:
        // Through the print dialog unless saved as a PDF: printed there, nothing to add.
        return {{Situacion::SinImpresora,
                 QStringLiteral("Error al imprimir: No se puede abrir el diálogo de impresión")},
                {Situacion::ImpresoraFalla,
                 QStringLiteral("Error al imprimir: la impresora no responde")},
                {Situacion::Pdf, pdf}};
    case Impreso::PresupuestoCapitulado:
        // Always a PDF file, whatever the printers.
        return {{Situacion::SinImpresora, pdf}, {Situacion::ImpresoraFalla, pdf}};
    }
    return {};
}

}  // namespace avisos_impresion

Q_DECLARE_METATYPE(qx::AvisoImpresion::Impreso)
Q_DECLARE_METATYPE(avisos_impresion::Situacion)

namespace avisos_impresion {

class TestAvisosImpresion : public QObject {
    Q_OBJECT
    std::unique_ptr<qxtest::RelojInstalado> reloj_;

private Q_SLOTS:
    void initTestCase() {
        qx::registrarFuentes();
        qx::QXTheme::light().aplicar();
    }
    void init() {
        reloj_ = std::make_unique<qxtest::RelojInstalado>(
            QDateTime(QDate(2025, 6, 10), QTime(9, 0), Qt::UTC));
    }
    void cleanup() { reloj_.reset(); }

    // Each printout of the list, in each situation it can meet, tells what became of it
    // (a printout of the list with no way to start it here, or no notice to expect, fails).
    void cadaImpresoAvisa_data() {
        QTest::addColumn<Impreso>("que");
        QTest::addColumn<Situacion>("situacion");
        QTest::addColumn<QString>("esperado");
        const auto maneras = disparadores();
        for (Impreso que : AvisoImpresion::todos()) {
            const std::map<Situacion, QString> textos = esperados(que);
            const auto manera = maneras.find(que);
            if (manera == maneras.end() || textos.empty()) {
                QTest::addRow("impreso %d (%s): sin manera de imprimirlo", int(que),
                              qPrintable(AvisoImpresion::nombre(que)))
                    << que << Situacion::SinImpresora << QString();
                continue;
            }
            for (const auto &[situacion, texto] : textos)
                QTest::addRow("%s, %s", manera->second.boton, nombreSituacion(situacion))
                    << que << situacion << texto;
        }
    }
    void cadaImpresoAvisa() {
        QFETCH(Impreso, que);
        QFETCH(Situacion, situacion);
        QFETCH(QString, esperado);
        const auto maneras = disparadores();
        const auto manera = maneras.find(que);
        if (manera == maneras.end() || esperado.isEmpty())
            QFAIL("a printout of AvisoImpresion::todos() this test cannot start: add its way "
                  "and its notices here");
        const QStringList avisos = manera->second.pulsar(situacion);
        QVERIFY2(avisos.size() == 1 && avisos.first().startsWith(esperado),
                 qPrintable(avisos.join(QStringLiteral(" | "))));
    }

    // With the printer switch on, the receipt printed at the charge names its printer
    // once the payment dialog has closed on the charged sale.
    void reciboAlCobrarNombraLaImpresora() {
        Mostrador m(Situacion::Impresora);
        qx::VentaCobro venta = Mostrador::venta();
        venta.impresoraActiva = true;
        auto cobro = qx::abrirCobro(m.ventana.get(), m.entorno(), venta, {});
        qx::DialogCobro *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogCobro>()));
        QVERIFY(pulsar(d, "metodo_tarjeta"));
        QVERIFY(pulsar(d, "btn_confirmar"));
        QCOMPARE(qxtest::esperar(std::move(cobro)).fin, qx::ResultadoCobro::Fin::Cobrado);
        QCOMPARE(m.impresion.impresoras->trabajos.size(), size_t(1));
        QCOMPARE(qxtest::textosAvisos(m.ventana.get()),
                 QStringList{QStringLiteral("Ticket enviado a la impresora «TM-T20»")});
    }
};

}  // namespace avisos_impresion

QTEST_MAIN(avisos_impresion::TestAvisosImpresion)
#include "test_avisos_impresion.moc"

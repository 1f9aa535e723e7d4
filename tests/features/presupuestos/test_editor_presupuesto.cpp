// The chaptered budget editor as the program composes it: a two-chapter budget built
// through the screen and invoiced in part with a fault right after the invoice (one
// invoice, the items marked once the saves get through, a warning before leaving);
// the autosave (one save for a burst of typing, saved when leaving, a failed save shown
// and retried); a budget that cannot be opened; the client and notes; chapters added
// and deleted; the price-edit mode; the PDF; the BC3 export; an invoicing interrupted
// before its marks, finished when the budget is opened again.

#include "features/presupuestos/dialog_facturar_partes.h"
#include "features/presupuestos/dialog_partida.h"
#include "features/presupuestos/entorno_presupuestos.h"
#include "shared/procesos/proceso_factura_parcial.h"
#include "shared/repositories/documento_repository.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "support/dialogo_abierto.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace qx;
using qxtest::dialogoAbierto;
using qxtest::EntornoPresupuestos;
using qxtest::esperar;
using qxtest::visible;

namespace {

const char *T = "presupuestos_capitulados";

class CompartirEditorPrueba final : public Compartir {
public:
    QStringList nombres;
    QByteArray ultimo;
    bool fallar = false;
    QCoro::Task<QString> compartir(QString nombre, QByteArray pdf) override {
        nombres << nombre;
        ultimo = pdf;
        if (fallar) throw std::runtime_error("No se pudo compartir");
        co_return QStringLiteral("/compartidos/") + nombre;
    }
};

QPushButton *botonPresupuesto(QWidget *raiz, const char *nombre) {
    return visible<QPushButton>(raiz, QLatin1String(nombre));
}

// "Añadir partida" of a card, the dialog filled and saved.
void anadirPartida(CapituloWidget *card, const QString &nombre, const QString &precio,
                   const QString &cantidad, const QString &unidad = QStringLiteral("unidad"),
                   const std::vector<std::pair<QString, QString>> &lineas = {}) {
    QPushButton *anadir = nullptr;
    QTRY_VERIFY((anadir = botonPresupuesto(card, "anadirPartida")));
    anadir->click();
    DialogPartida *d = nullptr;
    QTRY_VERIFY((d = dialogoAbierto<DialogPartida>("dialogoPartida")));
    d->nombre()->setText(nombre);
    d->precio()->setText(precio);
    if (unidad != QLatin1String("unidad")) d->elegirUnidad(unidad);
    if (lineas.empty()) d->cantidad()->setText(cantidad);
    for (size_t i = 0; i < lineas.size(); ++i) {
        if (i > 0) d->agregarMedicion();
        d->tarjetas()[i]->campo(0)->setText(lineas[i].first);
        d->tarjetas()[i]->campo(1)->setText(lineas[i].second);
    }
    QVERIFY(d->botonGuardar()->isEnabled());
    d->botonGuardar()->click();
    QTRY_VERIFY(!dialogoAbierto("dialogoPartida"));
}

QWidget *filaDe(CapituloWidget *card, const std::string &partidaId) {
    QCoreApplication::processEvents();
    for (QWidget *f : card->findChildren<QWidget *>(QStringLiteral("filaPartida")))
        if (f->isVisible() && f->property("partidaId").toString().toStdString() == partidaId)
            return f;
    return nullptr;
}

// The client `id` chosen in the picker sheet that is open.
void elegirEnSelector(const std::string &id) {
    QDialog *hoja = nullptr;
    QTRY_VERIFY((hoja = dialogoAbierto("selectorClienteSheet")));
    QAbstractButton *b = nullptr;
    QTRY_VERIFY((b = visible<QAbstractButton>(hoja, QStringLiteral("cliente_") +
                                                        QString::fromStdString(id))));
    b->click();
    QTRY_VERIFY(!dialogoAbierto("selectorClienteSheet"));
}

// "Crear factura" of the selection bar, the client `clienteId` chosen in the dialog.
void facturarSeleccion(QWidget *ed, const std::string &clienteId) {
    botonPresupuesto(ed, "crearFactura")->click();
    DialogFacturarPartes *d = nullptr;
    QTRY_VERIFY((d = dialogoAbierto<DialogFacturarPartes>("dialogoFacturarPartes")));
    botonPresupuesto(d, "seleccionarClienteFactura")->click();
    elegirEnSelector(clienteId);
    QTRY_VERIFY(d->botonCrear()->isEnabled());
    d->botonCrear()->click();
    QTRY_VERIFY(!dialogoAbierto("dialogoFacturarPartes"));
}

// How many lines of the company's invoices bill the item `partidaId`.
int vecesFacturada(const Json &documentos, const std::string &partidaId) {
    int n = 0;
    for (const Json &f : documentos)
        for (const LineaDocumento &l : Documento::fromRow(f).lineas)
            if (l.productoId == partidaId) ++n;
    return n;
}

// A stored budget of one chapter with the item «Puerta» (150 €) for the client «Bazar
// Luna»; with `facturaId`, the item is reserved for that invoice, which is stored, as an
// invoicing stopped before its marks leaves it.
struct PuertaDeBazar {
    Partida partida;
    std::string clienteId;
    PresupuestoCapitulado presupuesto;
    std::optional<Documento> factura;

    PuertaDeBazar(EntornoPresupuestos &e, std::optional<std::string> facturaId,
                  bool conCliente = false) {
        clienteId = e.cliente("Bazar Luna");
        partida.id = nuevoUuid();
        partida.nombre = "Puerta";
        partida.precioUnitario = 150;
        presupuesto = e.presupuesto([&](PresupuestoCapitulado &p) {
            Capitulo c;
            c.id = nuevoUuid();
            c.titulo = "Carpintería";
            c.partidas = {partida};
            p.capitulos = {c};
            if (facturaId) p = ProcesoFacturaParcial::reservar(p, {partida.id}, *facturaId);
            if (conCliente) {
                p.clienteId = clienteId;
                p.clienteNombre = "Bazar Luna";
            }
        });
        if (!facturaId) return;
        DocumentoRepository docs(*e.backend, e.empresa.empresaId);
        Cliente cl;
        cl.id = clienteId;
        cl.nombre = "Bazar Luna";
        DocumentoRepository::Opciones o;
        o.id = *facturaId;
        factura = esperar(docs.crear(cl, ProcesoFacturaParcial::lineas({partida}, 21),
                                     std::string("Factura parcial"), TipoDocumento::factura, o));
    }
};

}  // namespace

class TestEditorPresupuesto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QXTheme::light().aplicar(); }
    void cleanup() { qxtest::cerrarDialogos(); }

    // Two chapters built on screen, one chapter and one item of the other invoiced, the
    // budget's saves failing right after the invoice: one invoice, the items shown as
    // invoiced, a warning before leaving, and the marks stored once the retry gets
    // through; the same items cannot be invoiced again.
    void facturaParcialConFalloTrasLaFactura() {
        EntornoPresupuestos e;
        const std::string clienteId = e.cliente("Construcciones Pérez");
        const PresupuestoCapitulado p =
            e.presupuesto([](PresupuestoCapitulado &p) { p.titulo = "Reforma local"; });
        auto *ed = e.abrir(p.id);
        QVERIFY(ed);
        auto &c = ed->controlador();
        botonPresupuesto(ed, "anadirCapitulo")->click();
        botonPresupuesto(ed, "anadirCapitulo")->click();
        const auto caps = c.presupuesto()->capitulos;
        QCOMPARE(caps.size(), size_t(2));
        CapituloWidget *uno = ed->tarjeta(caps[0].id);
        CapituloWidget *dos = ed->tarjeta(caps[1].id);
        anadirPartida(uno, QStringLiteral("Alicatado"), QStringLiteral("12,50"), QString(),
                      QStringLiteral("m2"), {{"4", "2,5"}, {"2", "2,5"}});
        anadirPartida(uno, QStringLiteral("Fontanería"), QStringLiteral("30"), QStringLiteral("3"),
                      QStringLiteral("hora"));
        anadirPartida(dos, QStringLiteral("Encimera"), QStringLiteral("420,35"),
                      QStringLiteral("1"));
        anadirPartida(dos, QStringLiteral("Pintura"), QStringLiteral("8"), QStringLiteral("40"));
        QCOMPARE(visible<QLabel>(ed, QStringLiteral("totalPresupuesto"))->text(),
                 QStringLiteral("1.017,85 €"));  // 187,50 + 90 + 420,35 + 320
        QTRY_COMPARE(e.leido(p.id), *c.presupuesto());

        // The header toggles the items; tapping it twice leaves them shown.
        QTest::mouseClick(visible<QWidget>(uno, QStringLiteral("cabeceraCapitulo")), Qt::LeftButton,
                          {}, QPoint(40, 12));
        QVERIFY(!c.expandido(caps[0].id));
        QVERIFY(!visible<QWidget>(uno, QStringLiteral("filaPartida")));
        QTest::mouseClick(visible<QWidget>(uno, QStringLiteral("cabeceraCapitulo")), Qt::LeftButton,
                          {}, QPoint(40, 12));
        QVERIFY(c.expandido(caps[0].id));
        botonPresupuesto(ed, "alternarFacturacion")->click();
        QCOMPARE(botonPresupuesto(ed, "alternarFacturacion")->text(), QStringLiteral("Cancelar"));
        visible<QAbstractButton>(uno, QStringLiteral("checkCapitulo"))->click();
        const std::string encimera = c.presupuesto()->capitulos[1].partidas[0].id;
        QTest::mouseClick(filaDe(dos, encimera), Qt::LeftButton, {}, QPoint(200, 10));
        QCOMPARE(visible<QLabel>(ed, QStringLiteral("chipSeleccion"))->text(),
                 QStringLiteral("3 partidas"));
        QCOMPARE(visible<QLabel>(ed, QStringLiteral("totalSeleccion"))->text(),
                 QStringLiteral("697,85 € sin IVA"));

        e.backend->falloTrasFactura = 3;  // every attempt of the marks' save
        botonPresupuesto(ed, "crearFactura")->click();
        DialogFacturarPartes *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto<DialogFacturarPartes>("dialogoFacturarPartes")));
        QVERIFY(!d->botonCrear()->isEnabled());  // no client chosen in the editor
        botonPresupuesto(d, "seleccionarClienteFactura")->click();
        elegirEnSelector(clienteId);
        QTRY_VERIFY(d->botonCrear()->isEnabled());
        QCOMPARE(d->textoBase(), QStringLiteral("697,85 €"));
        QCOMPARE(d->textoIva(), QStringLiteral("146,55 €"));
        QCOMPARE(d->textoTotal(), QStringLiteral("844,40 €"));
        d->botonCrear()->click();

        QTRY_VERIFY(!c.facturando() && !c.modoFacturacion());
        QTRY_VERIFY(c.marcasPendientes());
        QCOMPARE(e.documentos().size(), size_t(1));
        const Documento f = Documento::fromRow(e.documentos().at(0));
        QCOMPARE(f.lineas.size(), size_t(3));
        QCOMPARE(f.total, 844.4);
        QVERIFY(e.pagina() == ed);  // the invoice is not opened while its marks wait
        QTRY_VERIFY(e.avisos().join(' ').contains(QString::fromStdString(f.numero)));
        QTRY_VERIFY(visible<QPushButton>(ed, QStringLiteral("reintentarGuardado")));
        // On screen the items are invoiced with the number; stored, only reserved.
        QCOMPARE(visible<QLabel>(filaDe(uno, c.presupuesto()->capitulos[0].partidas[0].id),
                                 QStringLiteral("numeroFactura"))
                     ->text(),
                 QString::fromStdString(f.numero));
        QVERIFY(!e.leido(p.id).capitulos[0].partidas[0].facturada);

        // Leaving asks first; staying keeps the editor.
        ed->findChild<QAbstractButton *>("atrasPresupuesto")->click();
        QDialog *aviso = nullptr;
        QTRY_VERIFY((aviso = dialogoAbierto("dialogoConfirmarPresupuesto")));
        aviso->reject();
        QTRY_VERIFY(!dialogoAbierto("dialogoConfirmarPresupuesto"));
        QVERIFY(e.pagina() == ed);
        QTest::keyClick(ed, Qt::Key_Escape);  // Escape asks the same
        QTRY_VERIFY((aviso = dialogoAbierto("dialogoConfirmarPresupuesto")));
        aviso->reject();
        QTRY_VERIFY(!dialogoAbierto("dialogoConfirmarPresupuesto"));
        QVERIFY(e.pagina() == ed);

        botonPresupuesto(ed, "reintentarGuardado")->click();
        QTRY_VERIFY(!c.marcasPendientes());
        const PresupuestoCapitulado guardado = e.leido(p.id);
        int marcadas = 0;
        for (const Capitulo &cap : guardado.capitulos)
            for (const Partida &x : cap.partidas)
                if (x.facturada) {
                    ++marcadas;
                    QCOMPARE(x.facturaId.value_or(""), f.id);
                    QCOMPARE(x.facturaNumero.value_or(""), f.numero);
                }
        QCOMPARE(marcadas, 3);
        QVERIFY(ProcesoFacturaParcial::reservas(guardado).empty());

        // Invoiced items offer no tick: the chapter tick selects nothing of them.
        botonPresupuesto(ed, "alternarFacturacion")->click();
        visible<QAbstractButton>(ed->tarjeta(caps[0].id), QStringLiteral("checkCapitulo"))->click();
        QCOMPARE(c.seleccionadas(), 0);
        QVERIFY(!visible<QWidget>(ed, QStringLiteral("barraSeleccion")));
        QCOMPARE(e.documentos().size(), size_t(1));

        ed->findChild<QAbstractButton *>("atrasPresupuesto")->click();
        QTRY_COMPARE(e.app->router().ubicacion(),
                     QString(qx::rutas::kGestionPresupuestosCapitulados));
    }

    // The invoice was stored but the program stopped before the marks: opening the
    // budget again finishes the marks with the invoice's number.
    void facturaSinMarcasSeCompletaAlAbrir() {
        EntornoPresupuestos e;
        const PuertaDeBazar b(e, nuevoUuid());
        const PresupuestoCapitulado &p = b.presupuesto;
        const Documento &f = *b.factura;

        auto *ed = e.abrir(p.id);
        QTRY_VERIFY(ed->controlador().presupuesto()->capitulos[0].partidas[0].facturada);
        QTRY_VERIFY(e.leido(p.id).capitulos[0].partidas[0].facturada);
        QCOMPARE(e.leido(p.id).capitulos[0].partidas[0].facturaNumero.value_or(""), f.numero);
    }

    // Each read the editor makes after it opened fails once: at opening, the invoice an
    // interrupted invoicing left (its items reserved); when invoicing, the budget's own
    // client; after another device stored the budget, the newer budget. Each ends in the
    // screen's notice, nothing is written, and the window goes on (back to the list).
    void lecturaFallidaTrasAbrir_data() {
        QTest::addColumn<QString>("momento");
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("factura pendiente al abrir")
            << "abrir"
            << "documentos"
            << "No se pudo comprobar la factura pendiente de este presupuesto: ";
        QTest::newRow("cliente del presupuesto al facturar")
            << "facturar"
            << "clientes"
            << "No se pudo leer el cliente del presupuesto: ";
        QTest::newRow("presupuesto guardado en otro dispositivo")
            << "recargar" << T << "No se pudo abrir el presupuesto: ";
    }
    void lecturaFallidaTrasAbrir() {
        QFETCH(QString, momento);
        QFETCH(QString, tabla);
        QFETCH(QString, aviso);
        EntornoPresupuestos e;
        const PuertaDeBazar b(e, momento == "abrir" ? std::optional(nuevoUuid()) : std::nullopt,
                              true);
        const PresupuestoCapitulado &p = b.presupuesto;
        const std::size_t documentos = e.documentos().size();
        std::string version = e.fila(p.id).at("version").get<std::string>();
        if (momento == "abrir") e.backend->fallos().fallarSiguientes(tabla.toStdString(), 1);
        auto *ed = e.abrir(p.id);
        QVERIFY(ed);
        auto &c = ed->controlador();
        if (momento == "facturar") {
            botonPresupuesto(ed, "alternarFacturacion")->click();
            c.alternarPartida(b.partida.id);
            e.backend->fallos().fallarSiguientes(tabla.toStdString(), 1);
            botonPresupuesto(ed, "crearFactura")->click();
        } else if (momento == "recargar") {
            // Another device stores the budget; this one's next save is refused and the
            // stored budget is read again.
            PresupuestoCapitulado otro = e.leido(p.id);
            otro.titulo = "Cambiado en otro dispositivo";
            qx::PresupuestoCapituladoRepository r = e.repo();
            version = esperar(r.guardar(otro));
            e.backend->fallos().fallarSiguientes(tabla.toStdString(), 1);
            c.setTitulo(QStringLiteral("Cambiado aquí"));
            c.guardado()->vaciar();
        }
        const auto mostrado = [&] {
            QString t = e.avisos().join('\n');
            if (QLabel *fallo = visible<QLabel>(ed, QStringLiteral("tituloFallo")))
                t += '\n' + fallo->text();
            return t;
        };
        QTRY_VERIFY2(mostrado().contains(aviso), qPrintable(mostrado()));
        QVERIFY(!dialogoAbierto("dialogoFacturarPartes"));
        QVERIFY(e.pagina() == ed);
        QAbstractButton *volver = visible<QAbstractButton>(ed, QStringLiteral("volverFallo"));
        if (!volver) volver = visible<QAbstractButton>(ed, QStringLiteral("atrasPresupuesto"));
        QVERIFY(volver);
        volver->click();
        QTRY_COMPARE(e.app->router().ubicacion(),
                     QString(qx::rutas::kGestionPresupuestosCapitulados));
        // Leaving stores whatever waits: nothing did.
        QTRY_COMPARE(e.backend->llamadasAparteEnCurso(), 0);
        QCOMPARE(e.fila(p.id).at("version").get<std::string>(), version);
        QCOMPARE(e.documentos().size(), documentos);
        if (momento == "abrir") QVERIFY(!ProcesoFacturaParcial::reservas(e.leido(p.id)).empty());
    }

    // Ten letters typed quickly are one save, 800 ms after the last; leaving saves what
    // is waiting at once; a failed save says so and is stored by "reintentar".
    void autoguardado() {
        EntornoPresupuestos e;
        const PresupuestoCapitulado p = e.presupuesto();
        auto *ed = e.abrir(p.id);
        auto *titulo = visible<QLineEdit>(ed, QStringLiteral("tituloPresupuesto"));
        titulo->setFocus();
        const int antes = e.backend->escrituras;
        QTest::keyClicks(titulo, QStringLiteral("Reforma ba"));
        QTest::qWait(400);
        QCOMPARE(e.backend->escrituras, antes);
        QTRY_COMPARE(e.fila(p.id).at("titulo").get<std::string>(), std::string("Reforma ba"));
        QTest::qWait(100);
        QCOMPARE(e.backend->escrituras, antes + 1);
        QTest::keyClicks(titulo, QStringLiteral("n"));
        QTRY_COMPARE(e.fila(p.id).at("titulo").get<std::string>(), std::string("Reforma ban"));

        e.backend->fallos().fallarSiguientes(qxtest::BackendPresupuestos::kGuardar, 3);
        QTest::keyClicks(titulo, QStringLiteral("o"));
        QPushButton *reintentar = nullptr;
        QTRY_VERIFY((reintentar = visible<QPushButton>(ed, QStringLiteral("reintentarGuardado"))));
        QCOMPARE(reintentar->text(), QStringLiteral("No guardado — reintentar"));
        QCOMPARE(e.fila(p.id).at("titulo").get<std::string>(), std::string("Reforma ban"));
        reintentar->click();
        QTRY_COMPARE(e.fila(p.id).at("titulo").get<std::string>(), std::string("Reforma bano"));
        QTRY_VERIFY(!visible<QPushButton>(ed, QStringLiteral("reintentarGuardado")));

        QTest::keyClicks(titulo, QStringLiteral(" 2"));
        ed->findChild<QAbstractButton *>("atrasPresupuesto")->click();
        QTRY_COMPARE(e.app->router().ubicacion(),
                     QString(qx::rutas::kGestionPresupuestosCapitulados));
        QTRY_COMPARE(e.fila(p.id).at("titulo").get<std::string>(), std::string("Reforma bano 2"));
    }

    // A budget that cannot be opened says why and leads back to the list.
    void noSeAbre_data() {
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("no existe")
            << false << QStringLiteral("Este presupuesto no existe o se ha eliminado.");
        QTest::newRow("fallo al leer")
            << true << QStringLiteral("No se pudo abrir el presupuesto: ");
    }
    void noSeAbre() {
        QFETCH(bool, existe);
        QFETCH(QString, mensaje);
        EntornoPresupuestos e;
        const std::string id = existe ? e.presupuesto().id : nuevoUuid();
        if (existe) e.backend->fallos().fallarSiguientes(T, 1);
        auto *ed = e.abrir(id, false);
        QVERIFY(ed);
        QLabel *t = nullptr;
        QTRY_VERIFY((t = visible<QLabel>(ed, QStringLiteral("tituloFallo"))));
        QVERIFY(t->text().startsWith(mensaje));
        botonPresupuesto(ed, "volverFallo")->click();
        QTRY_COMPARE(e.app->router().ubicacion(),
                     QString(qx::rutas::kGestionPresupuestosCapitulados));
    }

    // The stored client stays through other changes; the close icon removes it; blank
    // notes are stored as none.
    void clienteYNotas() {
        EntornoPresupuestos e;
        const PresupuestoCapitulado p = e.presupuesto([](PresupuestoCapitulado &p) {
            p.clienteId = nuevoUuid();
            p.clienteNombre = "óptica Álvarez";
            p.notas = "Validez 30 días";
        });
        auto *ed = e.abrir(p.id);
        QCOMPARE(visible<QLabel>(ed, QStringLiteral("nombreCliente"))->text(),
                 QStringLiteral("óptica Álvarez"));
        QCOMPARE(visible<QLabel>(ed, QStringLiteral("insigniaInicial"))->text(),
                 QStringLiteral("Ó"));
        botonPresupuesto(ed, "anadirCapitulo")->click();
        QTRY_COMPARE(e.leido(p.id).capitulos.size(), size_t(1));
        QCOMPARE(e.leido(p.id).clienteNombre.value_or(""), std::string("óptica Álvarez"));
        QCOMPARE(e.leido(p.id).notas.value_or(""), std::string("Validez 30 días"));

        botonPresupuesto(ed, "quitarCliente")->click();
        visible<QPlainTextEdit>(ed, QStringLiteral("notasPresupuesto"))
            ->setPlainText(QStringLiteral("   \n "));
        QTRY_VERIFY(e.fila(p.id).at("notas").is_null());
        QVERIFY(e.fila(p.id).at("cliente_nombre").is_null());
        auto *otra = e.abrir(p.id);
        QVERIFY(botonPresupuesto(otra, "seleccionarCliente"));
    }

    // Chapters are numbered by how many there are; a chapter holding invoiced items is
    // deleted only after a question that names its invoice.
    void capitulos() {
        EntornoPresupuestos e;
        const PresupuestoCapitulado p = e.presupuesto();
        auto *ed = e.abrir(p.id);
        auto &c = ed->controlador();
        QVERIFY(visible<QLabel>(ed, QStringLiteral("pistaPrimerCapitulo")));
        QCOMPARE(visible<QLabel>(ed, QStringLiteral("totalPresupuesto"))->text(),
                 QStringLiteral("0,00 €"));
        for (int i = 0; i < 3; ++i) botonPresupuesto(ed, "anadirCapitulo")->click();
        QCOMPARE(c.presupuesto()->capitulos[2].titulo, std::string("Capítulo 3"));
        QCOMPARE(c.presupuesto()->capitulos[2].orden, std::int64_t(2));
        botonPresupuesto(ed->tarjeta(c.presupuesto()->capitulos[0].id), "borrarCapitulo")->click();
        QCOMPARE(c.presupuesto()->capitulos.size(), size_t(2));
        botonPresupuesto(ed, "anadirCapitulo")->click();
        QCOMPARE(c.presupuesto()->capitulos[2].titulo, std::string("Capítulo 3"));
        QCOMPARE(visible<QLabel>(ed->tarjeta(c.presupuesto()->capitulos[0].id),
                                 QStringLiteral("numeroCapitulo"))
                     ->text(),
                 QStringLiteral("1"));

        // An invoiced item in the first chapter (written once the editor has stored all).
        QTRY_COMPARE(e.leido(p.id), *c.presupuesto());
        QTRY_VERIFY(c.estadoGuardado() == GuardadoPresupuesto::Estado::alDia);
        PresupuestoCapitulado conFactura = e.leido(p.id);  // the stored one, as stored
        Partida x;
        x.id = nuevoUuid();
        x.nombre = "Tabique";
        x.facturada = true;
        x.facturaId = nuevoUuid();
        x.facturaNumero = "F2025/0042";
        conFactura.capitulos[0].partidas = {x};
        esperar(e.repo().guardar(conFactura));
        ed = e.abrir(p.id);
        const std::string cap = ed->controlador().presupuesto()->capitulos[0].id;
        QVERIFY(!botonPresupuesto(ed->tarjeta(cap),
                                  "editarPartida"));  // invoiced: neither edit nor delete
        botonPresupuesto(ed->tarjeta(cap), "borrarCapitulo")->click();
        QDialog *pregunta = nullptr;
        QTRY_VERIFY((pregunta = dialogoAbierto("dialogoConfirmarPresupuesto")));
        QVERIFY(pregunta->findChildren<QLabel *>().size() > 1);
        bool nombrada = false;
        for (QLabel *l : pregunta->findChildren<QLabel *>())
            nombrada |= l->text().contains("F2025/0042");
        QVERIFY(nombrada);
        pregunta->reject();
        QTRY_VERIFY(!dialogoAbierto("dialogoConfirmarPresupuesto"));
        QCOMPARE(ed->controlador().presupuesto()->capitulos.size(), size_t(3));
        botonPresupuesto(ed->tarjeta(cap), "borrarCapitulo")->click();
        QTRY_VERIFY((pregunta = dialogoAbierto("dialogoConfirmarPresupuesto")));
        botonPresupuesto(pregunta, "confirmarSi")->click();
        QTRY_COMPARE(ed->controlador().presupuesto()->capitulos.size(), size_t(2));
        QTRY_COMPARE(e.leido(p.id).capitulos.size(), size_t(2));
    }

    // Prices typed in a chapter reach the budget when the mode is left; an invoiced
    // item has no field; a price that does not read keeps the mode on, marked.
    void edicionPrecios() {
        EntornoPresupuestos e;
        Partida libre, facturada;
        libre.id = nuevoUuid();
        libre.nombre = "Solado";
        libre.precioUnitario = 2750.5;
        facturada = libre;
        facturada.id = nuevoUuid();
        facturada.facturada = true;
        facturada.facturaId = nuevoUuid();
        const PresupuestoCapitulado p = e.presupuesto([&](PresupuestoCapitulado &p) {
            Capitulo c;
            c.id = nuevoUuid();
            c.titulo = "Suelos";
            c.partidas = {libre, facturada};
            p.capitulos = {c};
        });
        auto *ed = e.abrir(p.id);
        CapituloWidget *card = ed->tarjeta(p.capitulos[0].id);
        botonPresupuesto(card, "editarPrecios")->click();
        QVERIFY(card->edicionPrecios());
        QVERIFY(!card->campoPrecio(facturada.id));
        QLineEdit *campo = card->campoPrecio(libre.id);
        QCOMPARE(campo->text(), QStringLiteral("2750,50"));
        QVERIFY(!botonPresupuesto(card, "borrarCapitulo"));
        campo->setText(QStringLiteral("abc"));
        botonPresupuesto(card, "editarPrecios")->click();
        QVERIFY(card->edicionPrecios());
        QCOMPARE(ed->controlador().presupuesto()->capitulos[0].partidas[0].precioUnitario, 2750.5);
        campo->setText(QStringLiteral("99,9"));
        botonPresupuesto(card, "editarPrecios")->click();
        QVERIFY(!card->edicionPrecios());
        QTRY_COMPARE(e.leido(p.id).capitulos[0].partidas[0].precioUnitario, 99.9);
        QCOMPARE(e.leido(p.id).capitulos[0].partidas[1].precioUnitario, 2750.5);
    }

    // Two devices on one database file open the same budget. The first invoices an item;
    // the second, still holding the copy it opened, invoices that item too: its save is
    // refused, it says so and shows the stored budget, and no second invoice is made. A
    // later change on the second device is stored over the newer budget, marks kept.
    void dosDispositivosFacturanElMismoPresupuesto() {
        QTemporaryDir dir;
        const QString archivo = dir.filePath(QStringLiteral("quexal.db"));
        EntornoPresupuestos a(EntornoPresupuestos::enArchivo(archivo));
        EntornoPresupuestos b(EntornoPresupuestos::enArchivo(archivo, a.empresa));
        const std::string clienteId = a.cliente("Construcciones Pérez");
        Partida x, y;
        x.id = nuevoUuid();
        x.nombre = "Alicatado";
        x.precioUnitario = 12.5;
        x.cantidad = 10;
        y = x;
        y.id = nuevoUuid();
        y.nombre = "Pintura";
        const PresupuestoCapitulado p = a.presupuesto([&](PresupuestoCapitulado &p) {
            Capitulo c;
            c.id = nuevoUuid();
            c.titulo = "Baño";
            c.partidas = {x, y};
            p.capitulos = {c};
        });
        auto *edB = b.abrir(p.id);
        auto *edA = a.abrir(p.id);
        QVERIFY(edA && edB);

        botonPresupuesto(edA, "alternarFacturacion")->click();
        edA->controlador().alternarPartida(x.id);
        facturarSeleccion(edA, clienteId);
        QTRY_VERIFY(!edA->controlador().facturando() && !edA->controlador().marcasPendientes());
        QTRY_VERIFY(a.leido(p.id).capitulos[0].partidas[0].facturada);
        QCOMPARE(a.documentos().size(), size_t(1));

        auto &cB = edB->controlador();
        QVERIFY(!cB.presupuesto()->capitulos[0].partidas[0].facturada);  // its older copy
        botonPresupuesto(edB, "alternarFacturacion")->click();
        cB.alternarPartida(x.id);
        facturarSeleccion(edB, clienteId);
        QTRY_VERIFY(!cB.facturando());
        QTRY_VERIFY(b.avisos().join(' ').contains(QStringLiteral("otro dispositivo")));
        QTRY_VERIFY(cB.presupuesto()->capitulos[0].partidas[0].facturada);
        QCOMPARE(a.documentos().size(), size_t(1));
        QCOMPARE(vecesFacturada(a.documentos(), x.id), 1);
        const PresupuestoCapitulado guardado = a.leido(p.id);
        QVERIFY(guardado.capitulos[0].partidas[0].facturada);
        QVERIFY(!guardado.capitulos[0].partidas[1].facturada);
        QVERIFY(ProcesoFacturaParcial::reservas(guardado).empty());

        // Now over the stored budget: a change is kept and so are the marks.
        cB.setTitulo(QStringLiteral("Reforma baño"));
        cB.guardado()->vaciar();
        QTRY_COMPARE(a.leido(p.id).titulo, std::string("Reforma baño"));
        QVERIFY(a.leido(p.id).capitulos[0].partidas[0].facturada);
    }

    // Prices keep every decimal they hold: 0,1234 × 10.000 ud and a six-decimal price
    // read from BC3 show whole in the item dialog and the chapter's price mode, and
    // renaming an item or leaving the mode untouched stores them as they were.
    void preciosConTodosSusDecimales() {
        EntornoPresupuestos e;
        Partida fina, bc3;
        fina.id = nuevoUuid();
        fina.nombre = "Tornillo";
        fina.precioUnitario = 0.1234;
        fina.cantidad = 10000;
        bc3 = fina;
        bc3.id = nuevoUuid();
        bc3.nombre = "Mortero";
        bc3.precioUnitario = 1.234567;
        bc3.cantidad = 3;
        const PresupuestoCapitulado p = e.presupuesto([&](PresupuestoCapitulado &p) {
            Capitulo c;
            c.id = nuevoUuid();
            c.titulo = "Fijaciones";
            c.partidas = {fina, bc3};
            p.capitulos = {c};
        });
        auto *ed = e.abrir(p.id);
        CapituloWidget *card = ed->tarjeta(p.capitulos[0].id);
        visible<QPushButton>(filaDe(card, fina.id), QStringLiteral("editarPartida"))->click();
        DialogPartida *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto<DialogPartida>("dialogoPartida")));
        QCOMPARE(d->precio()->text(), QStringLiteral("0,1234"));
        QCOMPARE(d->total()->text(), QStringLiteral("1.234,00 €"));
        d->nombre()->setText(QStringLiteral("Tornillo inox"));
        d->botonGuardar()->click();
        QTRY_VERIFY(!dialogoAbierto("dialogoPartida"));
        QTRY_COMPARE(e.leido(p.id).capitulos[0].partidas[0].nombre, std::string("Tornillo inox"));
        QCOMPARE(e.leido(p.id).capitulos[0].partidas[0].precioUnitario, 0.1234);
        QCOMPARE(e.leido(p.id).capitulos[0].totalSinIva(), 0.1234 * 10000 + 1.234567 * 3);

        card = ed->tarjeta(p.capitulos[0].id);
        botonPresupuesto(card, "editarPrecios")->click();
        QCOMPARE(card->campoPrecio(fina.id)->text(), QStringLiteral("0,1234"));
        QCOMPARE(card->campoPrecio(bc3.id)->text(), QStringLiteral("1,234567"));
        card->campoPrecio(fina.id)->setText(QStringLiteral("0,1235"));
        botonPresupuesto(card, "editarPrecios")->click();
        QVERIFY(!card->edicionPrecios());
        QTRY_COMPARE(e.leido(p.id).capitulos[0].partidas[0].precioUnitario, 0.1235);
        QCOMPARE(e.leido(p.id).capitulos[0].partidas[1].precioUnitario, 1.234567);
    }

    // The export proposes the budget's file name, writes Windows-1252 (the "ANSI" its ~V
    // declares) with "€" and "–" as their bytes, says where it wrote the file, and
    // refuses, naming it, a character the file cannot hold.
    void exportarBc3() {
        EntornoPresupuestos e;
        QTemporaryDir dir;
        auto conItem = [](const char *nombre) {
            return [nombre](PresupuestoCapitulado &p) {
                p.titulo = "Reforma baño";
                Capitulo c;
                c.id = nuevoUuid();
                c.titulo = "Baño";
                Partida x;
                x.id = nuevoUuid();
                x.nombre = nombre;
                x.precioUnitario = 10;
                c.partidas = {x};
                p.capitulos = {c};
            };
        };
        const PresupuestoCapitulado p = e.presupuesto(conItem("Grifo 10 € – latón"));
        auto *ed = e.abrir(p.id);
        botonPresupuesto(ed, "exportarBc3")->click();
        QFileDialog *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto<QFileDialog>("dialogoGuardarBc3")));
        const QString propuesto = QString::fromStdString(p.numeroStr()) + "_Reforma_ba_o.bc3";
        QVERIFY(!d->selectedFiles().isEmpty());
        QCOMPARE(QFileInfo(d->selectedFiles().at(0)).fileName(), propuesto);
        const QString ruta = dir.filePath(propuesto);
        d->selectFile(ruta);
        QMetaObject::invokeMethod(d, "accept");
        QTRY_VERIFY(QFile::exists(ruta));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.contains("|Grifo 10 \x80 \x96 lat\xF3n|"));
        QVERIFY(bytes.contains("Ba\xF1o"));
        // Told with the path written and the action that opens its folder.
        QTRY_VERIFY(e.avisos().contains(QStringLiteral("Fichero BC3 exportado correctamente en ") +
                                        QDir::toNativeSeparators(ruta)));
        auto *accion =
            e.app->ventana().findChild<QPushButton *>(QLatin1String(snack::nombreAccion));
        QVERIFY(accion);
        QCOMPARE(accion->text(), QStringLiteral("Abrir carpeta"));

        const PresupuestoCapitulado q = e.presupuesto(conItem("Ángulo ω"));
        ed = e.abrir(q.id);
        botonPresupuesto(ed, "exportarBc3")->click();
        QTRY_VERIFY(e.avisos().join(' ').contains(QStringLiteral("«ω»")));
        QVERIFY(!dialogoAbierto("dialogoGuardarBc3"));
    }

    // "PDF" shares the budget as shown, under its file name, and says where it went; a
    // failure says why.
    void generarPdf() {
        EntornoPresupuestos e;
        auto compartir = std::make_shared<CompartirEditorPrueba>();
        e.app->impresion().compartir = compartir;
        const PresupuestoCapitulado p =
            e.presupuesto([](PresupuestoCapitulado &p) { p.titulo = "Obra Nueva 2"; });
        auto *ed = e.abrir(p.id);
        botonPresupuesto(ed, "generarPdf")->click();
        QTRY_COMPARE(compartir->nombres.size(), 1);
        QCOMPARE(compartir->nombres.at(0),
                 QString::fromStdString(p.numeroStr()) + QStringLiteral("_obra_nueva_2.pdf"));
        QVERIFY(compartir->ultimo.startsWith("%PDF"));
        QTRY_VERIFY(e.avisos().contains(
            QStringLiteral("PDF guardado en ") +
            QDir::toNativeSeparators(QStringLiteral("/compartidos/") + compartir->nombres.at(0))));
        compartir->fallar = true;
        botonPresupuesto(ed, "generarPdf")->click();
        QTRY_COMPARE(compartir->nombres.size(), 2);
        QTRY_VERIFY(
            e.avisos().contains(QStringLiteral("Error al crear el PDF: No se pudo compartir")));
    }
};

QTEST_MAIN(TestEditorPresupuesto)
#include "sesion/router/rutas.h"
#include "test_editor_presupuesto.moc"

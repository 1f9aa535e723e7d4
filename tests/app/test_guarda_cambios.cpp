// Typed work is never dropped without a word. Every page of the route table (read from the
// table itself: a new route is covered once it is in it) and every sheet or dialog of the
// gallery's registry (support/hojas_galeria.h, with the data its row names prepared) is
// opened in the program as QuexalApp composes it, by taps, signed in as the administrator with
// every module on; where it holds an editable field, the first one is changed and the page is left
// by each of its ways out: the back arrow, Escape, a navigation of the router and closing the
// window (a sheet: its «✕» or «Cancelar», Escape and a tap outside). Each way out either asks
// «Cambios sin guardar», keeping the page and the change while the user keeps editing, or keeps the
// change (found again when the page is opened again). A page's ways out of its own (the «✕» of
// the table's banner over the till) are left the same way, after the taps that add work to it.
// Wherever it is asked, the question reads: its title and its sentence are shown, every text
// legible on the sheet and written as Spanish writes it, whatever opened it.

#include "app/quexal_app.h"
#include "core/util/uuid.h"
#include "sesion/router/rutas.h"
#include "shared/models/presupuesto_capitulado.h"
#include "shared/models/producto.h"
#include "shared/repositories/taller_repository.h"
#include "shared/widgets/guarda_cambios.h"
#include "support/abrir_hoja.h"
#include "support/campos_editables.h"
#include "support/contraste.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/numeros_mal_escritos.h"
#include "support/soporte.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <functional>
#include <map>

using namespace qx;

namespace {

// How long a page may take to show its fields (it reads them from the backend in memory).
constexpr int kEsperaCampoMs = 1500;

// Every path of `tabla`, a child route as its parent's path and its own pattern.
void patronesDe(const std::vector<Ruta> &tabla, const QString &base, QStringList &salida) {
    for (const Ruta &r : tabla) {
        const QString ruta = base.isEmpty() ? r.patron : base + QLatin1Char('/') + r.patron;
        if (!salida.contains(ruta)) salida << ruta;
        patronesDe(r.hijas, ruta, salida);
    }
}

using qxtest::primerCampo;

QString valor(QWidget *w) { return qxtest::valorCampo(w); }
void cambiar(QWidget *w) { qxtest::cambiarCampo(w); }

QWidget *pregunta() { return qxtest::dialogoAbierto(GuardaCambios::kNombrePregunta); }

// A product of 1,20 € at 10 % VAT, not stored yet.
Producto producto(int n, const std::string &nombre) {
    Producto p;
    p.id = qxtest::uuidDe(n);
    p.nombre = nombre;
    p.precio = 1.2;
    p.iva = 10;
    return p;
}

// What of the question open does not read: its title or its sentence missing or hidden,
// or a text short of contrast on its picture. Empty when it reads.
QStringList preguntaIlegible() {
    QWidget *d = pregunta();
    if (!d) return {QStringLiteral("no question open")};
    QStringList faltas;
    bool titulo = false;
    for (auto *l : d->findChildren<QLabel *>())
        titulo = titulo || (l->text() == QStringLiteral("Cambios sin guardar") && l->isVisible());
    if (!titulo) faltas << QStringLiteral("no title «Cambios sin guardar» shown");
    auto *frase = d->findChild<QLabel *>(QStringLiteral("textoCambiosSinGuardar"));
    if (!frase || !frase->isVisible() || frase->text().trimmed().isEmpty())
        faltas << QStringLiteral("no sentence shown");
    const QImage img = d->grab().toImage();
    for (const qxtest::FaltaContraste &f : qxtest::faltasDeContraste(d, img)) faltas << f.linea;
    for (const QLabel *l : d->findChildren<QLabel *>()) faltas << qxtest::malEscrito(l->text());
    return faltas;
}

// Where the question asked at `donde` does not read, in `fallos`.
void exigirPreguntaLegible(const QString &donde, QStringList &fallos) {
    const QStringList faltas = preguntaIlegible();
    if (!faltas.isEmpty())
        fallos << QStringLiteral("%1: the question does not read: %2")
                      .arg(donde, faltas.join(QStringLiteral("; ")));
}

// A way out of a page of its own: the page, the taps (as for the gallery's sheets) that
// add work to it, and the button that leaves.
struct SalidaPropia {
    QString ruta;
    std::vector<QStringList> toques;
    QString salida;
};

// A product of the bar, sold over the till.
const std::string kCana = qxtest::uuidDe(42);

const std::map<QString, SalidaPropia> &salidasPropias() {
    static const std::map<QString, SalidaPropia> salidas{
        {QStringLiteral("mesa del mostrador"),
         {QString(rutas::kVentasTpv),
          {{QStringLiteral("botonMesa")},
           {QStringLiteral("mesa_interior_3")},
           {QStringLiteral("producto_") + QString::fromStdString(kCana)}},
          QStringLiteral("bannerMesaCerrar")}},
    };
    return salidas;
}

QAbstractButton *flechaAtras(QWidget *pagina) {
    for (auto *b : pagina->findChildren<QAbstractButton *>())
        if (b->property("qxVolver").toBool() && b->isVisible()) return b;
    return nullptr;
}

}  // namespace

class TestGuardaCambios : public QObject {
    Q_OBJECT

    // The ids a path's parameters take: a client, an invoice, a budget of the company.
    struct Datos {
        std::string cliente, factura, presupuesto;
    };

    static Datos sembrar(qxtest::EntornoPantalla &e) {
        Datos d;
        const Cliente c = e.cliente("Lucía Gómez", "12345678Z");
        d.cliente = c.id;
        DocumentoRepository docs = e.app->repositorios().documentos(e.empresa.empresaId);
        d.factura = qxtest::esperar(docs.crear(c, {qxtest::lineaManual("Revisión", 20, 1, 21)},
                                               std::nullopt, TipoDocumento::factura))
                        .id;
        d.presupuesto =
            qxtest::esperar(
                e.app->repositorios().presupuestosCapitulados(e.empresa.empresaId).crear())
                .id;
        // This device among the company's, to be edited from the options.
        e.backend->insertar("dispositivos",
                            {{"id", qxtest::uuidDe(7)},
                             {"empresa_id", e.empresa.empresaId},
                             {"device_id", "inst"},
                             {"nombre", "Caja 1"},
                             {"rol", "gestion"},
                             {"es_principal", true},
                             {"plataforma", "linux"},
                             {"creado_en", "2026-01-01T09:00:00Z"}},
                            false);
        return d;
    }

    // What a row of the registry needs besides the common data (HojaGaleria::datos), made
    // through the program's repositories; false for a name not known here (a new one must
    // be prepared).
    static bool preparar(qxtest::EntornoPantalla &e, const QString &datos, Datos &d) {
        using Preparar = std::function<void(qxtest::EntornoPantalla &, Datos &)>;
        static const std::map<QString, Preparar> preparaciones{
            {QStringLiteral("reparacion"),
             [](qxtest::EntornoPantalla &e, Datos &d) {
                 BorradorReparacion b;
                 b.id = nuevoUuid();
                 b.clienteId = d.cliente;
                 b.clienteNombre = "Lucía Gómez";
                 b.dispositivoTipo = "Móvil";
                 b.descripcion = "No carga";
                 b.presupuesto = 121;
                 qxtest::esperar(
                     e.app->repositorios().taller(e.empresa.empresaId).crearReparacion(b));
             }},
            {QStringLiteral("presupuestoConPartidas"),
             [](qxtest::EntornoPantalla &e, Datos &d) {
                 Partida p;
                 p.id = nuevoUuid();
                 p.nombre = "Alicatado";
                 p.precioUnitario = 40;
                 p.cantidad = 3;
                 Capitulo c;
                 c.id = nuevoUuid();
                 c.titulo = "Cocina";
                 c.partidas = {p};
                 PresupuestoCapitulado contenido;
                 contenido.titulo = "Reforma";
                 contenido.capitulos = {c};
                 d.presupuesto = qxtest::esperar(e.app->repositorios()
                                                     .presupuestosCapitulados(e.empresa.empresaId)
                                                     .crearCon(contenido))
                                     .id;
             }},
            {QStringLiteral("administradorConPin"),
             [](qxtest::EntornoPantalla &e, Datos &) {
                 e.empleado(qxtest::uuidDe(8), "Ana", "admin", qxtest::pinGuardado("1234"));
             }},
            {QStringLiteral("productoPrecioLibre"),
             [](qxtest::EntornoPantalla &e, Datos &) {
                 Producto p = producto(9, "Varios");
                 p.precioEditable = p.descripcionEditable = true;
                 e.guardar(p);
             }},
            {QStringLiteral("productoConStock"),
             [](qxtest::EntornoPantalla &e, Datos &) {
                 Producto p = producto(10, "Agua 50 cl");
                 p.controlStock = true;
                 p.stockActual = 4;
                 e.guardar(p);
             }},
            {QStringLiteral("equipoSinRegistrar"),
             [](qxtest::EntornoPantalla &e, Datos &) {
                 e.sesion().dispositivoActual = std::nullopt;
                 e.sesion().dispositivoAtendido = false;
             }},
        };
        if (datos.isEmpty()) return true;
        const auto p = preparaciones.find(datos);
        if (p == preparaciones.end()) return false;
        p->second(e, d);
        return true;
    }

    // The path with its parameters given; empty when a parameter has no value here (a
    // new kind of parameter must be given one).
    static QString rellenar(QString patron, const Datos &d) {
        const struct {
            QLatin1StringView ruta;
            std::string valor;
        } valores[] = {{rutas::kClientesFicha, d.cliente},
                       {rutas::kDocumentoNuevo, "factura"},
                       {rutas::kDocumento, d.factura},
                       {rutas::kGestionPresupuestosCapitulados, d.presupuesto},
                       {rutas::kSeguimiento, "00000000-0000-4000-8000-000000000099"}};
        if (!patron.contains(QLatin1Char(':'))) return patron;
        for (const auto &v : valores) {
            const QString prefijo = QString(v.ruta) + QLatin1Char('/');
            if (!patron.startsWith(prefijo) ||
                patron.indexOf(QLatin1Char('/'), prefijo.size()) >= 0)
                continue;
            return prefijo + QString::fromStdString(v.valor);
        }
        return {};
    }

    // A device where every page may be opened: the administrator, with the options
    // unlocked and every module on.
    static std::unique_ptr<qxtest::EntornoPantalla> entorno() {
        auto e = std::make_unique<qxtest::EntornoPantalla>();
        e->entrarAdministrador();
        TenantConfig c = e->configBar();
        c.moduloAlbaranes = c.moduloPresupuestos = c.moduloProformas = true;
        c.moduloPresupuestosCapitulados = c.moduloEmpleados = c.moduloAgenda = true;
        c.moduloControlHorario = true;
        e->sesion().tenantConfig = c;
        e->sesion().opcionesDesbloqueadas = true;
        e->mostrar(1100, 760);
        return e;
    }

    // Leaves the page by `salida`; false when the page has no such way out.
    static bool salir(qxtest::EntornoPantalla &e, const QString &salida, QWidget *campo,
                      const QString &ruta) {
        if (salida == QLatin1String("flecha")) {
            QAbstractButton *b = flechaAtras(e.pagina());
            if (!b) return false;
            QTest::mouseClick(b, Qt::LeftButton);
        } else if (salida == QLatin1String("escape")) {
            QTest::keyClick(campo, Qt::Key_Escape);
        } else if (salida == QLatin1String("router")) {
            e.app->router().go(ruta == rutas::kInicio ? QString(rutas::kOpciones)
                                                      : QString(rutas::kInicio));
        } else {
            e.app->ventana().close();
        }
        return true;
    }

private Q_SLOTS:
    void rutas_data() {
        QTest::addColumn<QString>("patron");
        QStringList patrones;
        patronesDe(tablaRutas(), {}, patrones);
        for (const QString &p : patrones) QTest::newRow(qPrintable(p)) << p;
    }
    // Each way out of a page that edits asks, or keeps what was changed.
    void rutas() {
        QFETCH(QString, patron);
        const QStringList salidas{QStringLiteral("flecha"), QStringLiteral("escape"),
                                  QStringLiteral("router"), QStringLiteral("ventana")};
        QStringList fallos;
        bool edita = false;
        for (const QString &salida : salidas) {
            auto e = entorno();
            const Datos datos = sembrar(*e);
            const QString ruta = rellenar(patron, datos);
            QVERIFY2(!ruta.isEmpty(), qPrintable(patron + " needs a value for its parameter"));
            e->app->router().go(ruta);
            if (rutaSinQuery(e->app->router().ubicacion()) != ruta) {
                qInfo("%s is not shown to the administrator (sent to %s)", qPrintable(ruta),
                      qPrintable(e->app->router().ubicacion()));
                return;
            }
            QWidget *campo = nullptr;
            (void)QTest::qWaitFor([&] { return (campo = primerCampo(e->pagina())) != nullptr; },
                                  kEsperaCampoMs);
            if (!campo) break;  // nothing to edit here
            edita = true;
            const QString nombre = campo->objectName();
            cambiar(campo);
            const QString cambiado = valor(campo);
            QPointer<QWidget> pagina = e->pagina();
            if (!salir(*e, salida, campo, ruta)) continue;
            // Asked: the page stays with the change, and stays once the user keeps editing.
            if (QTest::qWaitFor([] { return pregunta() != nullptr; }, 500)) {
                exigirPreguntaLegible(ruta + QStringLiteral(" by ") + salida, fallos);
                QCOMPARE(e->app->router().ubicacion(), ruta);
                QVERIFY(pagina && e->app->ventana().isVisible());
                QTest::keyClick(pregunta(), Qt::Key_Escape);
                QTRY_VERIFY(!pregunta());
                QCOMPARE(e->pagina(), pagina.data());
                QCOMPARE(valor(campo), cambiado);
                continue;
            }
            // Not asked: the change must be there when the page is opened again (after the
            // window closed, as the program opens it on its next start).
            const bool cerrada = !e->app->ventana().isVisible();
            if (cerrada) e->mostrar(1100, 760);
            // Leaving the options locks them again.
            e->sesion().opcionesDesbloqueadas = true;
            if (cerrada || e->app->router().ubicacion() != ruta || e->pagina() != pagina)
                e->app->router().go(ruta);
            QWidget *otra = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    otra = primerCampo(e->pagina());
                    return otra && otra->objectName() == nombre && valor(otra) == cambiado;
                },
                kEsperaCampoMs);
            if (!otra || valor(otra) != cambiado)
                fallos << QStringLiteral("%1 lost by «%2»: %3 «%4» is «%5»")
                              .arg(ruta, salida, campo ? nombre : QStringLiteral("the field"),
                                   cambiado, otra ? valor(otra) : QStringLiteral("gone"));
        }
        if (!edita) qInfo("%s holds nothing to edit", qPrintable(patron));
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QLatin1Char('\n'))));
    }

    void hojas_data() {
        QTest::addColumn<int>("indice");
        const std::vector<qxtest::HojaGaleria> &hojas = qxtest::hojasGaleria();
        for (int i = 0; i < int(hojas.size()); ++i)
            QTest::newRow(qPrintable(hojas[std::size_t(i)].nombre)) << i;
    }
    // Each way out of a sheet or dialog that edits asks, or keeps what was changed.
    void hojas() {
        QFETCH(int, indice);
        const qxtest::HojaGaleria &hoja = qxtest::hojasGaleria().at(std::size_t(indice));
        const QStringList salidas{QStringLiteral("cerrar"), QStringLiteral("cancelar"),
                                  QStringLiteral("escape"), QStringLiteral("fuera")};
        QStringList fallos;
        for (const QString &salida : salidas) {
            auto e = entorno();
            Datos datos = sembrar(*e);
            QVERIFY2(preparar(*e, hoja.datos, datos),
                     qPrintable(hoja.nombre + " needs «" + hoja.datos + "» prepared"));
            const QString ruta = rellenar(hoja.ruta, datos);
            QVERIFY2(!ruta.isEmpty(), qPrintable(hoja.ruta + " needs a value for its parameter"));
            e->app->router().go(ruta);
            QPointer<QDialog> d = qxtest::abrirHoja(*e->app, hoja);
            QVERIFY2(d, qPrintable(hoja.nombre + " did not open"));
            QVERIFY2(d && QTest::qWaitForWindowExposed(d),
                     qPrintable(hoja.nombre + " closed as soon as it opened"));
            QWidget *campo = nullptr;
            (void)QTest::qWaitFor([&] { return (campo = primerCampo(d)) != nullptr; },
                                  kEsperaCampoMs);
            if (!campo) {
                qInfo("%s holds nothing to edit", qPrintable(hoja.nombre));
                return;
            }
            cambiar(campo);
            const QString cambiado = valor(campo);
            if (salida == QLatin1String("cerrar") || salida == QLatin1String("cancelar")) {
                QAbstractButton *b = nullptr;
                for (auto *x : d->findChildren<QAbstractButton *>()) {
                    const bool cierra = salida == QLatin1String("cerrar")
                                            ? x->toolTip() == QStringLiteral("Cerrar") ||
                                                  x->text() == QStringLiteral("Cerrar") ||
                                                  x->text() == QStringLiteral("✕")
                                            : x->text() == QStringLiteral("Cancelar");
                    if (cierra && x->isVisible()) b = x;
                }
                if (!b) continue;
                QTest::mouseClick(b, Qt::LeftButton);
            } else if (salida == QLatin1String("escape")) {
                QTest::keyClick(campo, Qt::Key_Escape);
            } else {
                if (d->windowType() != Qt::Popup) continue;
                QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(-20, d->height() / 2));
            }
            if (QTest::qWaitFor([] { return pregunta() != nullptr; }, 500)) {
                exigirPreguntaLegible(hoja.nombre + QStringLiteral(" by ") + salida, fallos);
                QVERIFY(d && d->isVisible());
                QTest::keyClick(pregunta(), Qt::Key_Escape);
                QTRY_VERIFY(!pregunta());
                QVERIFY(d && d->isVisible());
                QCOMPARE(valor(campo), cambiado);
                continue;
            }
            if (d && d->isVisible() && valor(campo) == cambiado) continue;  // stayed open
            fallos << QStringLiteral("%1 lost by «%2»").arg(hoja.nombre, salida);
        }
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QLatin1Char('\n'))));
    }

    void propias_data() {
        QTest::addColumn<QString>("nombre");
        for (const auto &[nombre, salida] : salidasPropias())
            QTest::newRow(qPrintable(nombre)) << nombre;
    }
    // A page's own way out, with work added, asks a question that reads; kept editing,
    // the page keeps its work (the table stays open).
    void propias() {
        QFETCH(QString, nombre);
        const SalidaPropia &s = salidasPropias().at(nombre);
        auto e = entorno();
        (void)e->productoDe(kCana, "Caña", 2.2);
        e->app->router().go(s.ruta);
        for (const QStringList &camino : s.toques) {
            QWidget *w = nullptr;
            QVERIFY2(
                QTest::qWaitFor(
                    [&] { return (w = qxtest::hojas::buscar(e->pagina(), camino)) != nullptr; },
                    kEsperaCampoMs),
                qPrintable(camino.join(QLatin1Char('/')) + " not found"));
            qxtest::hojas::tocar(w);
        }
        QWidget *salida = nullptr;
        QTRY_VERIFY((salida = qxtest::hojas::buscar(e->pagina(), {s.salida})));
        qxtest::hojas::tocar(salida);
        QVERIFY2(QTest::qWaitFor([] { return pregunta() != nullptr; }, 1000),
                 qPrintable(s.salida + " dropped the work without a word"));
        QStringList fallos;
        exigirPreguntaLegible(nombre, fallos);
        QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QLatin1Char('\n'))));
        QTest::keyClick(pregunta(), Qt::Key_Escape);
        QTRY_VERIFY(!pregunta());
        QVERIFY2(salida->isVisible(), "kept editing, the page let its work go");
    }

    void cleanup() { qxtest::borrarDialogos(); }
};

QTEST_MAIN(TestGuardaCambios)
#include "test_guarda_cambios.moc"

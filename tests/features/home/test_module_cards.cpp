// The module cards of the home screen: which cards show for each role, application
// mode and module switch, where the grid puts them, where each card leads, and the
// point-of-sale card's till check with its closed-till dialog.

#include "features/home/entorno_home.h"
#include "features/home/main_grid.h"
#include "sesion/router/rutas.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace qx;

// Lets an optional role travel through QVariant as a test data column. The macro has to stand at
// global scope, outside the anonymous namespace, which is why the type is written with its full
// name.
Q_DECLARE_METATYPE(std::optional<qx::UserRole>)

namespace {

// Flattens each card to "title | subtitle", so one comparison of two string lists checks the
// texts, the number of cards and their order together. tarjetasSegunRolYModo splits on the same "
// | " to get the titles back, so a title must not contain it.
QStringList describir(const std::vector<ModuloCard> &tarjetas) {
    QStringList r;
    for (const auto &t : tarjetas) r << t.titulo + QStringLiteral(" | ") + t.subtitulo;
    return r;
}

// This and the next three share the title "TPV"; only the subtitle tells the variants apart. A
// check on titles alone cannot see which one was chosen, so the role table compares the full text.
const QString TPV_TICKETS = QStringLiteral("TPV | Tickets · mesas · cobros · caja");
const QString TPV_DIRECTA = QStringLiteral("TPV | Facturación directa");
const QString TPV_TALLER = QStringLiteral("TPV | Tickets · ventas · cobros rápidos");
const QString TPV_MESAS = QStringLiteral("TPV | Comandas · atención en mesa");
const QString TALLER = QStringLiteral("Taller y Pedidos | Reparaciones · pedidos · citas");
// Same title as PC_FAMILIAS, different subtitle: the table below expects this one in qxtpv mode
// and for an unknown mode, and the other in qxtaller and qxfacturacion.
const QString PC_TPV = QStringLiteral("Productos/Clientes | Catálogo · clientes");
const QString PC_FAMILIAS = QStringLiteral("Productos/Clientes | Catálogo · familias · clientes");
const QString CONSULTAR_TALLER = QStringLiteral("Consultar | Albaranes · facturas · presupuestos");
const QString CONSULTAR_FACT = QStringLiteral("Consultar | Buscar y filtrar documentos");
const QString CH = QStringLiteral("Control Horario | Fichajes · turnos · empleados");
const QString INFORMES =
    QStringLiteral("Facturación e Informes | Cierres · tickets · facturas · informes");
const QString NUEVO = QStringLiteral("Nuevo | Facturas · albaranes · presupuestos…");

}  // namespace

// Checks the cards at two levels: the plain functions tarjetasModulos and disponerRejilla are
// called with values, and a real MainGrid is shown and tapped against the session, router and
// backend of the test environment. The usual order is to set the configuration, employee and till
// row, send the router to the home screen, and only then create the grid. The till hook is
// replaced by one that just records its calls, so opening the till is observed and not carried
// out.
class TestModuleCards : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;
    // Counts the calls of the abrirCaja hook, while contextosCaja_ keeps the widget each call was
    // given, so a test can check both how often and from where the till was opened.
    int cajasAbiertas_ = 0;
    QList<QWidget *> contextosCaja_;

    // Builds a grid on the current context and shows it, since clicks, card geometry and the
    // visibility of its dialog depend on a shown widget. The hook captures this test object and
    // the grid uses the environment, so the grid has to go first: each test holds it in a local,
    // which is destroyed before cleanup() resets e_.
    std::unique_ptr<MainGrid> nuevaRejilla() {
        GanchosModulos g;
        g.abrirCaja = [this](QWidget *w) {
            ++cajasAbiertas_;
            contextosCaja_ << w;
        };
        auto r = std::make_unique<MainGrid>(e_->contexto(), g);
        r->resize(700, 500);
        r->show();
        return r;
    }
    // Returns the first card with exactly this title, or null when the grid has none. The search
    // runs over the current cards on each call, so look the card up again after a change of role
    // or configuration instead of keeping the pointer.
    static NavCard *card(MainGrid &rejilla, const QString &titulo) {
        for (NavCard *c : rejilla.cards())
            if (c->tarjeta().titulo == titulo) return c;
        return nullptr;
    }
    // Searches from the top-level window down, so the dialog is found whether it hangs from the
    // grid or from its window. One that exists but is hidden counts as no dialog, which lets the
    // same helper prove that none was shown.
    static QDialog *dialogoCaja(QWidget *w) {
        auto *d = w->window()->findChild<QDialog *>(QStringLiteral("dialogoCajaRequerida"));
        return d && d->isVisible() ? d : nullptr;
    }

private Q_SLOTS:
    // Runs before each data row as well as each plain test. The environment is new every time,
    // with an admin chosen, but the test object itself is shared by all of them, so the hook's
    // counter and list have to be cleared by hand.
    void init() {
        e_ = std::make_unique<qxtest::EntornoHome>();
        e_->entrar();
        e_->elegir(UserRole::admin);
        cajasAbiertas_ = 0;
        contextosCaja_.clear();
    }
    void cleanup() { e_.reset(); }

    // One row per combination of role, mode and the two module switches, with the full card texts
    // in the order they must appear. A change to the card rules normally means changing the
    // matching rows here.
    void tarjetasSegunRolYModo_data() {
        QTest::addColumn<std::optional<UserRole>>("rol");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("controlHorario");
        QTest::addColumn<bool>("tickets");
        QTest::addColumn<QStringList>("esperadas");
        // An empty optional stands for no employee chosen; the rows that use it expect the same
        // cards as an admin gets.
        const std::optional<UserRole> nadie;
        const auto admin = std::optional(UserRole::admin);
        const auto encargado = std::optional(UserRole::encargado);
        const auto camarero = std::optional(UserRole::camarero);
        const auto fichaje = std::optional(UserRole::fichaje);

        QTest::newRow("admin tpv")
            << admin << "qxtpv" << false << true << QStringList{TPV_TICKETS, PC_TPV, INFORMES};
        // Differs from the row above only in the time clock switch: its card goes in just before
        // the reports card, not at the end.
        QTest::newRow("admin tpv con horario")
            << admin << "qxtpv" << true << true << QStringList{TPV_TICKETS, PC_TPV, CH, INFORMES};
        // Turning tickets off keeps the sales card but swaps its subtitle, from TPV_TICKETS to
        // TPV_DIRECTA; the other cards do not move.
        QTest::newRow("admin tpv sin tickets")
            << admin << "qxtpv" << false << false << QStringList{TPV_DIRECTA, PC_TPV, INFORMES};
        QTest::newRow("sin empleado como admin")
            << nadie << "qxtpv" << true << true << QStringList{TPV_TICKETS, PC_TPV, CH, INFORMES};
        // A mode the code does not know falls back to the qxtpv list. Tickets are off here, so the
        // row also shows that the fallback still respects the switches.
        QTest::newRow("modo desconocido como tpv")
            << admin << "otro" << true << false << QStringList{TPV_DIRECTA, PC_TPV, CH, INFORMES};
        QTest::newRow("admin taller con horario")
            << admin << "qxtaller" << true << true
            << QStringList{TPV_TALLER, TALLER, PC_FAMILIAS, CONSULTAR_TALLER, CH, INFORMES};
        QTest::newRow("sin empleado taller")
            << nadie << "qxtaller" << false << true
            << QStringList{TPV_TALLER, TALLER, PC_FAMILIAS, CONSULTAR_TALLER, INFORMES};
        // The order differs from the other modes: here the time clock card comes after the reports
        // card, while in qxtpv and qxtaller it comes before.
        QTest::newRow("admin facturacion con horario al final")
            << admin << "qxfacturacion" << true << true
            << QStringList{NUEVO, CONSULTAR_FACT, PC_FAMILIAS, INFORMES, CH};
        QTest::newRow("admin facturacion")
            << admin << "qxfacturacion" << false << true
            << QStringList{NUEVO, CONSULTAR_FACT, PC_FAMILIAS, INFORMES};
        QTest::newRow("encargado tpv con horario")
            << encargado << "qxtpv" << true << true << QStringList{TPV_MESAS, CH};
        QTest::newRow("camarero tpv con horario")
            << camarero << "qxtpv" << true << true << QStringList{TPV_MESAS, CH};
        // The tickets switch has no effect on the waiter's card: TPV_MESAS is expected with it on
        // and with it off.
        QTest::newRow("camarero tpv sin tickets")
            << camarero << "qxtpv" << false << false << QStringList{TPV_MESAS};
        QTest::newRow("encargado taller")
            << encargado << "qxtaller" << false << true << QStringList{TPV_MESAS};
        QTest::newRow("camarero facturacion con horario")
            << camarero << "qxfacturacion" << true << true << QStringList{TPV_MESAS, CH};
        QTest::newRow("fichaje tpv con horario")
            << fichaje << "qxtpv" << true << true << QStringList{TPV_TICKETS, CH};
        QTest::newRow("fichaje taller")
            << fichaje << "qxtaller" << false << true << QStringList{TPV_TALLER, TALLER};
        QTest::newRow("fichaje facturacion con horario")
            << fichaje << "qxfacturacion" << true << true << QStringList{CH};
        // No card at all is a valid result: this role gets only the time clock card in this mode,
        // and with the switch off nothing is left. sinTarjetasRejillaVacia covers the same case on
        // its own.
        QTest::newRow("fichaje facturacion sin horario: ninguna")
            << fichaje << "qxfacturacion" << false << true << QStringList{};
    }
    // Checks the function first and the grid afterwards with the same role and configuration, so a
    // failure shows whether the rule or the screen is wrong.
    void tarjetasSegunRolYModo() {
        QFETCH(std::optional<UserRole>, rol);
        QFETCH(QString, modo);
        QFETCH(bool, controlHorario);
        QFETCH(bool, tickets);
        QFETCH(QStringList, esperadas);
        TenantConfig c = e_->config(modo.toStdString());
        c.moduloControlHorario = controlHorario;
        c.moduloTickets = tickets;
        QCOMPARE(describir(tarjetasModulos(rol, c)), esperadas);

        // The grid on the screen shows the same cards, in the same order.
        e_->sesion().tenantConfig = c;
        // The role and the configuration are both in the session before the grid is built, so this
        // covers its first fill; rejillaSigueAlEmpleadoYLosAjustes covers later changes.
        e_->elegir(rol);
        auto rejilla = nuevaRejilla();
        QStringList enPantalla;
        for (NavCard *card : rejilla->cards()) enPantalla << card->tarjeta().titulo;
        QStringList titulos;
        // Takes the part before the separator: "TPV | Facturación directa" gives "TPV". Titles are
        // enough here because the subtitles were already compared above.
        for (const QString &d : esperadas) titulos << d.section(QStringLiteral(" | "), 0, 0);
        QCOMPARE(enPantalla, titulos);
    }

    // On a dedicated waiter device the sales card opens the waiter screen, for every role
    // that has one and in every mode; the other cards stay as they are.
    void equipoComanderoAbreElComandero_data() {
        QTest::addColumn<std::optional<UserRole>>("rol");
        QTest::addColumn<QString>("modo");
        QTest::newRow("camarero") << std::optional<UserRole>(UserRole::camarero) << "qxtpv";
        QTest::newRow("admin bar") << std::optional<UserRole>() << "qxtpv";
        QTest::newRow("admin taller") << std::optional<UserRole>() << "qxtaller";
    }
    // Asks for the cards twice, without and with the third argument, and compares them by
    // position. The sizes are compared first, which keeps the index valid in both lists and proves
    // that no card is added or dropped.
    void equipoComanderoAbreElComandero() {
        QFETCH(std::optional<UserRole>, rol);
        QFETCH(QString, modo);
        const TenantConfig c = e_->config(modo.toStdString());
        const auto normales = tarjetasModulos(rol, c);
        const auto comandero = tarjetasModulos(rol, c, true);
        QCOMPARE(comandero.size(), normales.size());
        for (std::size_t i = 0; i < normales.size(); ++i) {
            // The tpv flag of the normal list marks the sales card. Any other card must be equal
            // as a whole, not just in its title.
            if (!normales[i].tpv) {
                QCOMPARE(comandero[i], normales[i]);
                continue;
            }
            QCOMPARE(comandero[i].ruta, QString(qx::rutas::kComandero));
            QCOMPARE(comandero[i].titulo, QStringLiteral("Comandero"));
            // The replaced card must lose the tpv flag too, besides getting its new route and
            // title.
            QVERIFY(!comandero[i].tpv);
        }
    }

    void consultarColorSegunModo_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QColor>("color");
        QTest::newRow("taller") << "qxtaller" << QColor(0x0891B2);
        QTest::newRow("facturacion") << "qxfacturacion" << QColor(0x1A916E);
    }
    // The card has the same title in both modes and is looked up by it, so only the colour tells
    // whether the mode was taken into account. The check against end() must stay ahead of the
    // dereference.
    void consultarColorSegunModo() {
        QFETCH(QString, modo);
        QFETCH(QColor, color);
        const auto tarjetas = tarjetasModulos(UserRole::admin, e_->config(modo.toStdString()));
        auto it = std::find_if(tarjetas.begin(), tarjetas.end(), [](const ModuloCard &t) {
            return t.titulo == QStringLiteral("Consultar");
        });
        QVERIFY(it != tarjetas.end());
        QCOMPARE(it->color, color);
    }

    // Keeps one grid alive through the whole test and changes only the session, so each new count
    // proves that the grid rebuilds itself. The counts match the role table: 3 for an admin in
    // qxtpv, 1 for a waiter, 2 once the time clock is on, and 6 with no employee in qxtaller.
    void rejillaSigueAlEmpleadoYLosAjustes() {
        auto rejilla = nuevaRejilla();
        QCOMPARE(rejilla->cards().size(), 3);
        e_->elegir(UserRole::camarero);
        QCOMPARE(rejilla->cards().size(), 1);
        QCOMPARE(rejilla->cards().first()->tarjeta().subtitulo,
                 QStringLiteral("Comandas · atención en mesa"));
        // The waiter is still chosen here, so the new mode adds none of the workshop cards: the
        // second card is the time clock, switched on by this same configuration.
        TenantConfig c = e_->config("qxtaller");
        c.moduloControlHorario = true;
        e_->sesion().tenantConfig = c;
        QCOMPARE(rejilla->cards().size(), 2);
        e_->elegir(std::nullopt);
        QCOMPARE(rejilla->cards().size(), 6);
        // Every card sits inside the grid, without overlapping the next one.
        QTest::qWait(0);
        const auto cards = rejilla->cards();
        for (int i = 0; i < cards.size(); ++i) {
            QVERIFY(rejilla->rect().contains(cards[i]->geometry()));
            if (i > 0) QVERIFY(!cards[i]->geometry().intersects(cards[i - 1]->geometry()));
        }
    }

    // Cards go in two columns with a gap of 14 both ways: at a width of 614 each is (614 − 14) / 2
    // = 300 wide and the second column starts at 314. Row height is the room shared out and held
    // between 70 and 200, and the block is centred vertically. With five cards the offset is (800
    // − 628) / 2 = 86 and the third row starts at 86 + 2 × 214 = 514.
    void disposicion_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<int>("filas");
        QTest::addColumn<qreal>("altoFila");
        QTest::addColumn<QRectF>("primera");
        QTest::addColumn<QRectF>("ultima");
        // (400 − 14) / 2 = 193 per row; the block fills the height.
        QTest::newRow("cuatro") << 4 << QSizeF(614, 400) << 2 << 193.0 << QRectF(0, 0, 300, 193)
                                << QRectF(314, 207, 300, 193);
        // Three rows would be 257 high: they stay 200 and the block (628) is centred.
        QTest::newRow("cinco, tope 200 y centrado")
            << 5 << QSizeF(614, 800) << 3 << 200.0 << QRectF(0, 86, 300, 200)
            << QRectF(0, 514, 300, 200);
        // Little room: rows stay 70 high, the block overflows evenly.
        QTest::newRow("poca altura, minimo 70")
            << 4 << QSizeF(614, 100) << 2 << 70.0 << QRectF(0, -27, 300, 70)
            << QRectF(314, 57, 300, 70);
        // A single card keeps the width of one column instead of stretching to 614. Its height is
        // capped at 200, so it starts at (300 − 200) / 2 = 50, and first and last are the same
        // rectangle.
        QTest::newRow("una, a la izquierda") << 1 << QSizeF(614, 300) << 1 << 200.0
                                             << QRectF(0, 50, 300, 200) << QRectF(0, 50, 300, 200);
    }
    // Only the first and last cells are compared: together with the number of rows and the row
    // height they fix the columns, the gap and the centring. Each row must have at least one card,
    // or front() and back() would have nothing to return; zero cards are tested below.
    void disposicion() {
        QFETCH(int, n);
        QFETCH(QSizeF, area);
        QFETCH(int, filas);
        QFETCH(qreal, altoFila);
        QFETCH(QRectF, primera);
        QFETCH(QRectF, ultima);
        const DisposicionRejilla d = disponerRejilla(n, area);
        QCOMPARE(d.filas, filas);
        QCOMPARE(d.altoFila, altoFila);
        QCOMPARE(int(d.celdas.size()), n);
        QCOMPARE(d.celdas.front(), primera);
        QCOMPARE(d.celdas.back(), ultima);
    }

    // Zero cards must give an empty list of cells rather than a division or a stray rectangle, and
    // the grid must accept being empty. The combination used is the one that leaves a role with no
    // cards.
    void sinTarjetasRejillaVacia() {
        QCOMPARE(disponerRejilla(0, QSizeF(600, 400)).celdas.size(), size_t(0));
        TenantConfig c = e_->config("qxfacturacion");
        e_->sesion().tenantConfig = c;
        e_->elegir(UserRole::fichaje);
        auto rejilla = nuevaRejilla();
        QVERIFY(rejilla->cards().isEmpty());
    }

    void cadaTarjetaAbreSuRuta_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("ruta");
        QTest::newRow("productos y clientes") << "qxtpv"
                                              << "Productos/Clientes"
                                              << "/gestion";
        QTest::newRow("informes") << "qxtpv"
                                  << "Facturación e Informes"
                                  << "/informes";
        QTest::newRow("control horario") << "qxtpv"
                                         << "Control Horario"
                                         << "/control-horario";
        QTest::newRow("taller") << "qxtaller"
                                << "Taller y Pedidos"
                                << "/taller";
        QTest::newRow("consultar") << "qxtaller"
                                   << "Consultar"
                                   << "/consultar";
        QTest::newRow("nuevo") << "qxfacturacion"
                               << "Nuevo"
                               << "/nuevo";
    }
    // Clicks the real card, so the whole way from the mouse event to the router is covered, and
    // compares the entire location stack instead of only the current place.
    void cadaTarjetaAbreSuRuta() {
        QFETCH(QString, modo);
        QFETCH(QString, titulo);
        QFETCH(QString, ruta);
        TenantConfig c = e_->config(modo.toStdString());
        // Switched on for all rows so that the time clock card exists for its own row; the other
        // cards are found by title and are not affected by it.
        c.moduloControlHorario = true;
        e_->sesion().tenantConfig = c;
        // Sets the bottom of the stack to a known place. Without it the comparison below could not
        // tell a push over the home screen from a replacement.
        e_->app->router().go(QString(qx::rutas::kInicio));
        auto rejilla = nuevaRejilla();
        NavCard *c1 = card(*rejilla, titulo);
        QVERIFY(c1);
        QTest::mouseClick(c1, Qt::LeftButton);
        // Pushed over the home screen: going back returns home.
        QCOMPARE(e_->app->router().pilaUbicaciones(),
                 (QStringList{QString(qx::rutas::kInicio), ruta}));
    }

    // The rows combine the mode, the till row in the backend and the local copy of the till. A
    // missing row must act like a closed till, and in qxtaller the card opens whatever the row
    // says.
    void tarjetaTpvMiraLaCaja_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("fila");  // -1 no row, 0 closed, 1 open
        QTest::addColumn<bool>("copiaLocalAbierta");
        QTest::addColumn<bool>("abreTpv");
        QTest::newRow("caja abierta") << "qxtpv" << 1 << false << true;
        QTest::newRow("caja cerrada") << "qxtpv" << 0 << false << false;
        QTest::newRow("sin fila de caja") << "qxtpv" << -1 << false << false;
        // The company's row decides, not this device's own copy of the till.
        QTest::newRow("copia local abierta, fila cerrada") << "qxtpv" << 0 << true << false;
        QTest::newRow("facturacion, caja cerrada") << "qxfacturacion" << 0 << false << false;
        QTest::newRow("taller abre aunque este cerrada") << "qxtaller" << 0 << false << true;
    }
    void tarjetaTpvMiraLaCaja() {
        QFETCH(QString, modo);
        QFETCH(int, fila);
        QFETCH(bool, copiaLocalAbierta);
        QFETCH(bool, abreTpv);
        e_->sesion().tenantConfig = e_->config(modo.toStdString());
        // With -1 nothing is written, so the grid has to find out by itself that there is no row.
        if (fila >= 0) e_->caja(fila == 1);
        CajaState local;
        local.abierta = copiaLocalAbierta;
        e_->sesion().cajaState = local;
        e_->app->router().go(QString(qx::rutas::kInicio));
        auto rejilla = nuevaRejilla();
        // Waits until the grid knows the state of the till. An unknown state counts as closed, so
        // without this wait the open row could fail and the closed rows could pass for the wrong
        // reason. A missing row also ends the wait: it is known, and not the same as an empty
        // optional.
        QTRY_VERIFY(rejilla->cajaConocida().has_value());
        rejilla->cardTPV();
        if (abreTpv) {
            QCOMPARE(e_->app->router().pilaUbicaciones(),
                     (QStringList{QString(qx::rutas::kInicio), QString(qx::rutas::kVentasTpv)}));
            QVERIFY(!dialogoCaja(rejilla.get()));
        } else {
            QCOMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kInicio));
            QDialog *d = dialogoCaja(rejilla.get());
            QVERIFY(d);
            QVERIFY(d->findChild<QLabel *>(QStringLiteral("texto")));
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("titulo"))->text(),
                     QStringLiteral("Caja cerrada"));
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("texto"))->text(),
                     QStringLiteral("La caja está cerrada. Abre la caja antes de usar el TPV."));
        }
        // Neither path may open the till by itself: the hook belongs to the dialog's button, which
        // nobody pressed here.
        QCOMPARE(cajasAbiertas_, 0);
    }

    // Starts with the till closed and changes the row while the grid is on screen. The same grid
    // has to pick up the change with no reload, and the tap then has to use the new state.
    void cajaSigueLaFilaEnVivo() {
        e_->caja(false);
        e_->app->router().go(QString(qx::rutas::kInicio));
        auto rejilla = nuevaRejilla();
        QTRY_VERIFY(rejilla->cajaConocida().has_value());
        QVERIFY(!rejilla->cajaConocida()->abierta);
        // Another device opens the till: the next tap goes straight in.
        e_->caja(true);
        // Polls with the event loop running, which is what lets the change reach the grid; a plain
        // check right after the write could come too early.
        QTRY_VERIFY(rejilla->cajaConocida()->abierta);
        QTest::mouseClick(card(*rejilla, QStringLiteral("TPV")), Qt::LeftButton);
        QCOMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kVentasTpv));
    }

    void cajaAunSinConocerCuentaComoCerrada() {
        e_->caja(true);
        e_->app->router().go(QString(qx::rutas::kInicio));
        auto rejilla = nuevaRejilla();
        // The row may already have arrived by the time the grid is returned, so the part about the
        // unknown state runs only when that state can still be seen. The part after it runs in
        // either case.
        if (!rejilla->cajaConocida()) {
            rejilla->cardTPV();
            QVERIFY(dialogoCaja(rejilla.get()));
            QCOMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kInicio));
        }
        // Once the row has arrived, the open till lets the card through.
        QTRY_VERIFY(rejilla->cajaConocida().has_value());
        rejilla->cardTPV();
        QCOMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kVentasTpv));
    }

    void dialogoCajaCerrada_data() {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<int>("aperturas");
        QTest::newRow("Abrir caja") << "abrirCaja" << 1;
        QTest::newRow("Cerrar") << "cerrar" << 0;
    }
    // Goes from the tap to the dialog and presses one of its two buttons, found by object name.
    // Both must close the dialog and stay on the home screen; they differ only in whether the hook
    // runs.
    void dialogoCajaCerrada() {
        QFETCH(QString, boton);
        QFETCH(int, aperturas);
        e_->caja(false);
        e_->app->router().go(QString(qx::rutas::kInicio));
        auto rejilla = nuevaRejilla();
        QTRY_VERIFY(rejilla->cajaConocida().has_value());
        QTest::mouseClick(card(*rejilla, QStringLiteral("TPV")), Qt::LeftButton);
        // The dialog may be deleted when it closes. The guarded pointer becomes null then, so the
        // wait below can accept either a deleted or a hidden dialog without touching freed memory.
        QPointer<QDialog> d = dialogoCaja(rejilla.get());
        QVERIFY(d);
        auto *b = d->findChild<QPushButton *>(boton);
        QVERIFY(b);
        b->click();
        QTRY_VERIFY(!d || !d->isVisible());
        QCOMPARE(cajasAbiertas_, aperturas);
        // The hook must receive the grid itself as its widget. The count was compared just before,
        // so first() has an element to return.
        if (aperturas) QCOMPARE(contextosCaja_.first(), rejilla.get());
        // Opening the till does not go on to the point of sale.
        QCOMPARE(e_->app->router().ubicacion(), QString(qx::rutas::kInicio));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below, after the class.
QTEST_MAIN(TestModuleCards)
#include "sesion/router/rutas.h"
#include "test_module_cards.moc"

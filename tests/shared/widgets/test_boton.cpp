// The one maker of each kind of button and the one chip: a colour an area gives keeps its
// hue in a shade its white text reads on, in both looks; and no screen paints its own
// filled button or chosen chip with a style sheet of its own; a key's sign has its whole
// square.

#include "shared/widgets/boton.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/filtro_periodo.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/soporte.h"
#include "support/textos_que_caben.h"

#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

using namespace qx;

namespace {

// The colours screens give their buttons and chips: none (the accent), the look's green,
// the budgets' indigo, the invoices' violet, amber, cyan and the collected green.
const QList<QColor> &coloresDeArea() {
    static const QList<QColor> c{QColor(),         QColor(0x1A916E), QColor(0x5C6BC0),
                                 QColor(0x7864C8), QColor(0xD97706), QColor(0xB07D04),
                                 QColor(0x0891B2), QColor(0x059669)};
    return c;
}

// A push button that paints its label itself, centred in its whole rectangle, as the
// till's page arrows do.
class BotonPintadoPrueba : public QPushButton {
public:
    BotonPintadoPrueba(const QString &texto, QWidget *padre) : QPushButton(texto, padre) {
        setProperty("qxPintaSolo", true);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The buttons of the fit check's cases, by the row's name.
QPushButton *botonDelCaso(const QString &caso, QWidget *padre) {
    if (caso == QLatin1String("teclaPrincipal"))
        return crearTecla(QStringLiteral("+"), TipoBoton::principal, 32, padre);
    if (caso == QLatin1String("teclaSecundaria"))
        return crearTecla(QStringLiteral("✕"), TipoBoton::secundario, 28, padre);
    if (caso == QLatin1String("teclaConHojaPropia")) {
        // A key drawn with a frame of its own keeps the key's room.
        QPushButton *b = crearTecla(QStringLiteral("−"), TipoBoton::principal, 32, padre);
        b->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:1px solid "
                                        "gray;border-radius:8px;font-size:16px;font-weight:700}"));
        return b;
    }
    if (caso == QLatin1String("botonDelTemaEnCuadro")) {
        QPushButton *b = crearBoton(QStringLiteral("✕"), TipoBoton::secundario, padre);
        b->setFixedSize(28, 28);
        return b;
    }
    if (caso == QLatin1String("subclaseDelTema")) {
        // A class of its own that leaves the painting to the theme, as the busy buttons
        // of the till's closing do: the padding applies to it as to any other.
        struct BotonDerivado : QPushButton {
            using QPushButton::QPushButton;
        };
        auto *b = new BotonDerivado(QStringLiteral("Cerrar caja"), padre);
        b->setFixedSize(160, 30);
        return b;
    }
    auto *b = new BotonPintadoPrueba(QStringLiteral("Siguiente  ›"), padre);
    b->setFixedSize(110, caso == QLatin1String("pintadoAMano") ? 38 : 12);
    return b;
}

// The middle of the left edge of a button, inside its rounded corners: its fill.
QColor rellenoPintado(const QImage &img, QWidget *raiz, QWidget *b) {
    const QPoint p = b->mapTo(raiz, QPoint(3, b->height() / 2));
    return img.pixelColor(p.x() * img.width() / raiz->width(),
                          p.y() * img.height() / raiz->height());
}

// A style sheet in a screen that paints a push button of its own: a filled one with white
// text (a main button), or the fill of a chosen chip. The literal pieces of a string split
// over lines are joined first.
QStringList estilosPropiosDeBoton(QString fuente) {
    fuente.replace(QRegularExpression(QStringLiteral("\"\\s*\\n\\s*\"")), QString());
    static const QRegularExpression regla(
        QStringLiteral("(?<!public )QPushButton([^{\"\\n();]*)\\{([^}]*)\\}"));
    static const QRegularExpression fondo(QStringLiteral("background(?:-color)?\\s*:\\s*([^;]+)"));
    static const QRegularExpression blanco(QStringLiteral("(?<![-\\w])color\\s*:\\s*white"));
    static const QRegularExpression estado(QStringLiteral(":(hover|pressed|disabled)"));
    static const QRegularExpression radio(QStringLiteral("border-radius\\s*:\\s*(\\d+)"));
    QStringList halladas;
    for (auto it = regla.globalMatch(fuente); it.hasNext();) {
        const auto m = it.next();
        const QString selector = m.captured(1);
        const QString cuerpo = m.captured(2);
        const auto f = fondo.match(cuerpo);
        if (!f.hasMatch()) continue;
        const QString valor = f.captured(1).trimmed();
        if (valor == QLatin1String("transparent") || valor == QLatin1String("none")) continue;
        const bool chipElegido = selector.contains(QLatin1String(":checked"));
        const bool principal = !selector.contains(estado) && cuerpo.contains(blanco);
        // A filled pill, rounded to its ends, is a chip with a look of its own.
        const auto r = radio.match(cuerpo);
        const bool pildora = r.hasMatch() && r.captured(1).toInt() >= 14;
        if (chipElegido || principal || pildora) halladas << m.captured(0).simplified();
    }
    return halladas;
}

// The text of a block that opens at `desde` and ends at the first closing brace at the
// start of a line (a class's "};" or a function's "}").
QString bloque(const QString &fuente, qsizetype desde) {
    if (desde < 0) return {};
    const qsizetype fin = fuente.indexOf(QRegularExpression(QStringLiteral("\\n\\}")), desde);
    return fuente.mid(desde, fin < 0 ? -1 : fin - desde);
}

// The buttons a screen draws by hand (a button class with a paintEvent of its own) that
// are a chip (checkable) or a main button (white text on its fill): those come from the
// makers. Tiles and keys drawn by hand are neither. `fuente` is a header and its .cpp.
QStringList botonesPintadosAMano(const QString &fuente) {
    static const QRegularExpression clase(QStringLiteral(
        "class\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+Q(?:Push|Abstract|Tool)Button\\b"));
    QStringList halladas;
    for (auto it = clase.globalMatch(fuente); it.hasNext();) {
        const auto m = it.next();
        const QString nombre = m.captured(1);
        const QString cuerpo = bloque(fuente, m.capturedStart());
        QString pintado = bloque(fuente, fuente.indexOf(nombre + QStringLiteral("::paintEvent(")));
        if (pintado.isEmpty())
            pintado = bloque(cuerpo, cuerpo.indexOf(QStringLiteral("paintEvent(")));
        if (pintado.isEmpty()) continue;
        const QString hecho =
            cuerpo + bloque(fuente, fuente.indexOf(nombre + QStringLiteral("::") + nombre + '('));
        const bool chip = hecho.contains(QStringLiteral("setCheckable(true)"));
        const bool principal = pintado.contains(QStringLiteral("white")) &&
                               pintado.contains(QStringLiteral("drawText("));
        if (chip || principal) halladas << nombre;
    }
    return halladas;
}

}  // namespace

class TestBoton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Q_INIT_RESOURCE(quexal_fonts); }

    // Every area colour, as a main button and as a chosen chip, keeps its hue and reads
    // at 4,5:1 in both looks; a chip not chosen is neutral and reads too.
    void coloresLegibles_data() { qxtest::filasTemas(); }
    void coloresLegibles() {
        QFETCH(bool, oscuro);
        QXTheme::segun(oscuro).aplicar();
        QWidget raiz;
        auto *col = new QVBoxLayout(&raiz);
        QList<QPushButton *> botones, elegidos;
        for (const QColor &color : coloresDeArea()) {
            auto *fila = new QHBoxLayout;
            const QString n = color.isValid() ? color.name().mid(1) : QStringLiteral("acento");
            auto *b = crearBoton(QStringLiteral("Guardar cambios"), color, &raiz);
            b->setObjectName(QStringLiteral("botonPrueba_") + n);
            auto *c = crearChip(QStringLiteral("Cobrada"), &raiz, color, true);
            c->setObjectName(QStringLiteral("chipPrueba_") + n);
            auto *otro = crearChip(QStringLiteral("Pendiente"), &raiz, color, false);
            otro->setObjectName(QStringLiteral("chipPruebaNo_") + n);
            // A family's chip shows its colour even when not chosen; a state's, chosen, is
            // tinted and framed in it.
            auto *familia =
                crearChip(QStringLiteral("Bebidas"), &raiz, color, false, FormaChip::tenida);
            familia->setObjectName(QStringLiteral("chipPruebaTenida_") + n);
            auto *estado =
                crearChip(QStringLiteral("Reparado"), &raiz, color, true, FormaChip::contorno);
            estado->setObjectName(QStringLiteral("chipPruebaContorno_") + n);
            for (QWidget *w : {static_cast<QWidget *>(b), static_cast<QWidget *>(c),
                               static_cast<QWidget *>(otro), static_cast<QWidget *>(familia),
                               static_cast<QWidget *>(estado)})
                fila->addWidget(w);
            col->addLayout(fila);
            botones << b;
            elegidos << c;
        }
        auto *fila = new QHBoxLayout;
        auto *cancelar = crearBoton(QStringLiteral("Cancelar"), TipoBoton::secundario, &raiz);
        cancelar->setObjectName(QStringLiteral("botonPrueba_secundario"));
        auto *eliminar = crearBoton(QStringLiteral("Eliminar"), TipoBoton::peligro, &raiz);
        eliminar->setObjectName(QStringLiteral("botonPrueba_peligro"));
        fila->addWidget(cancelar);
        fila->addWidget(eliminar);
        col->addLayout(fila);
        raiz.resize(760, 520);
        raiz.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raiz));

        const QImage img = qxtest::fotoLegible(&raiz);
        qxtest::exigirLegibles(&raiz, img,
                               {QStringLiteral("botonPrueba_*"), QStringLiteral("chipPrueba*")});
        const EsquemaColores &tema = QXTheme::de(&raiz).colores();
        for (int i = 0; i < coloresDeArea().size(); ++i) {
            const QColor color = coloresDeArea()[i].isValid() ? coloresDeArea()[i] : tema.primary;
            for (QPushButton *b : {botones[i], elegidos[i]}) {
                const QColor pintado = rellenoPintado(img, &raiz, b);
                QVERIFY2(qAbs(pintado.hslHue() - color.hslHue()) <= 6,
                         qPrintable(b->objectName() + QStringLiteral(": ") + pintado.name()));
            }
            // A chosen chip is filled as the main button of its colour is, not in a shade
            // of its own.
            QCOMPARE(rellenoPintado(img, &raiz, elegidos[i]).name(),
                     rellenoPintado(img, &raiz, botones[i]).name());
        }
        // Only the colour of a main button is its area's: the shape is the look's.
        QCOMPARE(botones[1]->height(), botones[0]->height());
        const QColor error = rellenoPintado(img, &raiz, eliminar);
        QVERIFY2(qAbs(error.hslHue() - tema.error.hslHue()) <= 6, qPrintable(error.name()));
    }

    // The detector of screens' own button sheets, on sheets as screens wrote them.
    void detectorDeEstilosPropios_data() {
        QTest::addColumn<QString>("fuente");
        QTest::addColumn<bool>("propio");
        QTest::newRow("principal lleno")
            << QStringLiteral("b->setStyleSheet(QStringLiteral(\"QPushButton { background: %1; "
                              "color: white; \"\n"
                              "    \" border-radius: 10px; }\").arg(c));")
            << true;
        QTest::newRow("sin espacios")
            << QStringLiteral("\"QPushButton{background:%1;color:white;border:none}\"") << true;
        QTest::newRow("chip elegido")
            << QStringLiteral(
                   "\"QPushButton { background: %1; }\"\n \" QPushButton:checked { background: %4; "
                   "color: white; }\"")
            << true;
        QTest::newRow("con nombre")
            << QStringLiteral("\"QPushButton#chip:checked { background: %1; color: %2; }\"")
            << true;
        QTest::newRow("plano") << QStringLiteral(
                                      "\"QPushButton { background: transparent; color: white; }\"")
                               << false;
        QTest::newRow("solo al pasar")
            << QStringLiteral("\"QPushButton:hover { background: %2; color: white; }\"") << false;
        QTest::newRow("tecla de color")
            << QStringLiteral(
                   "\"QPushButton { background: %1; color: %2; border: 1px solid %3; }\"")
            << false;
        QTest::newRow("clase")
            << QStringLiteral(
                   "class BotonOcupable : public QPushButton {\n  setStyleSheet(\"color: white; "
                   "background: red;\"); }")
            << false;
        QTest::newRow("chip con su propia pildora")
            << QStringLiteral(
                   "b->setStyleSheet(elegido ? QStringLiteral(\"QPushButton { background: "
                   "%1; color: %2; border-radius: 16px; padding: 6px 14px; }\")")
            << true;
        QTest::newRow("caja redondeada")
            << QStringLiteral("\"QPushButton { background: %1; color: %2; border-radius: 10px; }\"")
            << false;
    }

    // The detector of buttons drawn by hand that should come from a maker.
    void detectorDeBotonesPintados_data() {
        QTest::addColumn<QString>("fuente");
        QTest::addColumn<QString>("hallado");
        // Declared in the header, checkable and painted in the .cpp.
        QTest::newRow("chip")
            << QStringLiteral("class ChipEstado : public QAbstractButton {\n"
                              "protected:\n    void paintEvent(QPaintEvent *e) override;\n};\n"
                              "ChipEstado::ChipEstado(QWidget *p) : QAbstractButton(p) {\n"
                              "    setCheckable(true);\n}\n"
                              "void ChipEstado::paintEvent(QPaintEvent *) {\n"
                              "    QPainter p(this);\n    p.drawRoundedRect(r, 14, 14);\n}\n")
            << QStringLiteral("ChipEstado");
        QTest::newRow("principal")
            << QStringLiteral("class BotonPagar : public QPushButton {\n"
                              "protected:\n    void paintEvent(QPaintEvent *) override {\n"
                              "        QPainter p(this);\n        p.fillRect(rect(), fondo_);\n"
                              "        p.setPen(QColor(Qt::white));\n"
                              "        p.drawText(rect(), Qt::AlignCenter, text());\n    }\n};\n")
            << QStringLiteral("BotonPagar");
        // A swatch or a tick box draws a white check mark, not a text.
        QTest::newRow("marca blanca")
            << QStringLiteral(
                   "class Muestra : public QAbstractButton {\n"
                   "protected:\n    void paintEvent(QPaintEvent *) override {\n"
                   "        p.setPen(QPen(Qt::white, 2.6));\n        p.drawPolyline(marca);\n"
                   "    }\n};\n")
            << QString();
        QTest::newRow("baldosa")
            << QStringLiteral("class Baldosa : public QAbstractButton {\n"
                              "protected:\n    void paintEvent(QPaintEvent *) override {\n"
                              "        QPainter p(this);\n        p.setPen(tinta_);\n    }\n};\n")
            << QString();
        QTest::newRow("sin pintar")
            << QStringLiteral("class Opcion : public QPushButton {\n"
                              "    Opcion() { setCheckable(true); }\n};\n"
                              "void Otra::paintEvent(QPaintEvent *) { p.setPen(Qt::white); }\n")
            << QString();
    }
    void detectorDeBotonesPintados() {
        QFETCH(QString, fuente);
        QFETCH(QString, hallado);
        QCOMPARE(botonesPintadosAMano(fuente).join(QLatin1Char(',')), hallado);
    }
    void detectorDeEstilosPropios() {
        QFETCH(QString, fuente);
        QFETCH(bool, propio);
        QCOMPARE(!estilosPropiosDeBoton(fuente).isEmpty(), propio);
    }

    // A key made for a sign has the whole square for it; a button of the theme forced into
    // such a square has its text cut by the padding, and the gallery's check says so; a
    // button that paints its own label is measured against its whole rectangle.
    void textoCabeEnElBoton_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("cabe");
        QTest::newRow("tecla principal") << QStringLiteral("teclaPrincipal") << true;
        QTest::newRow("tecla secundaria") << QStringLiteral("teclaSecundaria") << true;
        QTest::newRow("tecla con hoja propia") << QStringLiteral("teclaConHojaPropia") << true;
        QTest::newRow("botón del tema en un cuadro")
            << QStringLiteral("botonDelTemaEnCuadro") << false;
        QTest::newRow("subclase del tema, baja") << QStringLiteral("subclaseDelTema") << false;
        QTest::newRow("pintado a mano") << QStringLiteral("pintadoAMano") << true;
        QTest::newRow("pintado a mano, bajo") << QStringLiteral("pintadoBajo") << false;
    }
    void textoCabeEnElBoton() {
        QFETCH(QString, caso);
        QFETCH(bool, cabe);
        for (const bool oscuro : {false, true}) {
            QXTheme::segun(oscuro).aplicar();
            QWidget raiz;
            auto *fila = new QHBoxLayout(&raiz);
            QPushButton *b = botonDelCaso(caso, &raiz);
            b->setObjectName(QStringLiteral("botonDelCaso"));
            fila->addWidget(b);
            raiz.show();
            QVERIFY(QTest::qWaitForWindowExposed(&raiz));
            const QStringList faltas = qxtest::textosQueNoCaben(&raiz, false);
            QVERIFY2(faltas.isEmpty() == cabe, qPrintable(faltas.join(QLatin1Char('\n'))));
        }
    }

    // Screens take their main buttons and chips from the makers: none paints a filled
    // push button or a chip of its own, with a style sheet or by hand. Left out of the
    // sheets: the point of sale's and the waiter's keys and pads, drawn as tiles of their
    // own colours; the sending-environment chips of the modules screen, tinted by their own
    // rule; and the public repair-tracking page, which keeps its own light look. Left out
    // of the hand-drawn: the till's option keys.
    void pantallasSinEstilosPropios() {
        const QString raiz = QStringLiteral(QUEXAL_SOURCE_DIR "/src/features/");
        const QStringList fuera{
            QStringLiteral("tpv/zona_ticket.cpp"),
            QStringLiteral("tpv/dialogos_tpv.cpp"),
            QStringLiteral("comandero/comandero_screen.cpp"),
            QStringLiteral("comandero/comanda_screen.cpp"),
            QStringLiteral("comandero/inicio_comandero_screen.cpp"),
            QStringLiteral("comandero/dialogos_comandero.cpp"),
            QStringLiteral("opciones/modulos_screen.cpp"),
            QStringLiteral("taller/seguimiento_reparacion_screen.cpp"),
        };
        const QStringList pintadosFuera{QStringLiteral("TpvGridBtn")};
        QStringList propios;
        QSet<QString> pintados;
        int leidos = 0;
        for (QDirIterator it(raiz, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString ruta = it.next();
            const QString rel = ruta.mid(raiz.size());
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::ReadOnly));
            ++leidos;
            const QString fuente = QString::fromUtf8(f.readAll());
            // A class is read with its other half (the header with its .cpp).
            QFile otra(ruta.endsWith(QLatin1String(".h")) ? ruta.chopped(2) + QStringLiteral(".cpp")
                                                          : ruta.chopped(4) + QStringLiteral(".h"));
            const QString junto =
                fuente +
                (otra.open(QIODevice::ReadOnly) ? QString::fromUtf8(otra.readAll()) : QString());
            for (const QString &clase : botonesPintadosAMano(junto))
                if (!pintadosFuera.contains(clase))
                    pintados << clase + QStringLiteral(" (") + rel.section(QLatin1Char('.'), 0, 0) +
                                    QStringLiteral(") se pinta a mano");
            if (fuera.contains(rel)) continue;
            for (const QString &hoja : estilosPropiosDeBoton(fuente))
                propios << rel + QStringLiteral(": ") + hoja.left(90);
        }
        propios += QStringList(pintados.begin(), pintados.end());
        QVERIFY(leidos > 100);
        QVERIFY2(propios.isEmpty(), qPrintable(propios.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestBoton)
#include "test_boton.moc"

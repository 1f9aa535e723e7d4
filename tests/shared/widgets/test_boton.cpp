// The one maker of each kind of button and the one chip: a colour an area gives keeps its
// hue in a shade its white text reads on, in both looks; and no screen paints its own
// filled button or chosen chip with a style sheet of its own; a key's sign has its whole
// square.

#include "shared/widgets/boton.h"
#include "shared/widgets/chip.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/soporte.h"
#include "support/textos_que_caben.h"

#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolButton>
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

// The text of the string literals of C++ source, each run of adjacent literals ("a" "b",
// also over lines) joined into one, escapes undone; with where each run ends.
struct Literal {
    QString texto;
    qsizetype fin;
};
QList<Literal> literales(const QString &fuente) {
    static const QRegularExpression cadena(QStringLiteral("\"((?:\\\\.|[^\"\\\\\\n])*)\""));
    QList<Literal> r;
    qsizetype finAnterior = -1;
    for (auto it = cadena.globalMatch(fuente); it.hasNext();) {
        const auto m = it.next();
        QString texto = m.captured(1);
        texto.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        texto.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        const bool seguida =
            finAnterior >= 0 &&
            fuente.mid(finAnterior, m.capturedStart() - finAnterior).trimmed().isEmpty();
        if (seguida)
            r.last() = {r.last().texto + texto, m.capturedEnd()};
        else
            r.append({texto, m.capturedEnd()});
        finAnterior = m.capturedEnd();
    }
    return r;
}

// Whether declarations fill with a colour (not transparent) and write white text.
bool rellenoConTextoBlanco(const QString &cuerpo) {
    static const QRegularExpression fondo(QStringLiteral("background(?:-color)?\\s*:\\s*([^;]+)"));
    static const QRegularExpression blanco(
        QStringLiteral("(?<![-\\w])color\\s*:\\s*(?:white|#fff(?:fff)?\\b|rgb\\(\\s*255\\s*,\\s*"
                       "255\\s*,\\s*255\\s*\\))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto f = fondo.match(cuerpo);
    if (!f.hasMatch()) return false;
    const QString valor = f.captured(1).trimmed();
    if (valor == QLatin1String("transparent") || valor == QLatin1String("none")) return false;
    return cuerpo.contains(blanco);
}

// Whether one selector of a rule picks push buttons: by their class (QPushButton,
// QAbstractButton, any widget with "*"), or by an object name or a property alone (no
// other class named before it). The last compound of a descendant selector counts.
bool selectorDeBoton(QString selector) {
    selector = selector.trimmed().section(QRegularExpression(QStringLiteral("[\\s>]+")), -1);
    static const QRegularExpression boton(
        QStringLiteral("^(?:\\.?QPushButton|QAbstractButton|\\*)(?![\\w])|^[#\\[]"));
    return selector.contains(boton);
}

// Whether `variable` holds a push button in `fuente`: declared as one, or made by a
// maker or by a function of the file that returns one.
bool esBoton(const QString &variable, const QString &fuente) {
    QStringList hacedores{QStringLiteral("crearBoton"), QStringLiteral("crearTecla")};
    static const QRegularExpression funcion(QStringLiteral("QPushButton\\s*\\*\\s*(\\w+)\\s*\\("));
    for (auto it = funcion.globalMatch(fuente); it.hasNext();) hacedores << it.next().captured(1);
    const QRegularExpression hecho(
        QStringLiteral("(?:QPushButton\\s*\\*\\s*%1\\b|\\b%1\\s*=\\s*(?:new\\s+QPushButton\\b|"
                       "(?:%2)\\s*\\())")
            .arg(QRegularExpression::escape(variable), hacedores.join(QLatin1Char('|'))));
    return fuente.contains(hecho);
}

// The argument of the call whose "(" is at `abre`, up to its matching ")".
QString argumento(const QString &fuente, qsizetype abre) {
    int nivel = 0;
    bool enCadena = false;
    for (qsizetype i = abre; i < fuente.size(); ++i) {
        const QChar c = fuente[i];
        if (enCadena) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                enCadena = false;
        } else if (c == QLatin1Char('"')) {
            enCadena = true;
        } else if (c == QLatin1Char('(')) {
            ++nivel;
        } else if (c == QLatin1Char(')') && --nivel == 0) {
            return fuente.mid(abre + 1, i - abre - 1);
        }
    }
    return {};
}

// A style sheet in a screen that paints a push button of its own: a filled one with white
// text (a main button), or the fill of a chosen chip, whatever the form: a rule for
// QPushButton or QAbstractButton (background or background-color), for an object name or
// a property, bare declarations given to a variable that holds a button, or a palette
// that fills a button and writes white on it.
QStringList estilosPropiosDeBoton(const QString &fuente) {
    static const QRegularExpression regla(QStringLiteral("([^{}]*)\\{([^}]*)\\}"));
    static const QRegularExpression estado(QStringLiteral(":(hover|pressed|disabled)"));
    static const QRegularExpression radio(QStringLiteral("border-radius\\s*:\\s*(\\d+)"));
    QStringList halladas;
    for (const Literal &l : literales(fuente)) {
        for (auto it = regla.globalMatch(l.texto); it.hasNext();) {
            const auto m = it.next();
            const QString cuerpo = m.captured(2);
            for (const QString &selector : m.captured(1).split(QLatin1Char(','))) {
                if (!selectorDeBoton(selector)) continue;
                const bool chipElegido = selector.contains(QLatin1String(":checked"));
                const bool principal = !selector.contains(estado);
                // A filled pill, rounded to its ends, is a chip with a look of its own.
                const auto r = radio.match(cuerpo);
                const bool pildora = r.hasMatch() && r.captured(1).toInt() >= 14 &&
                                     !selector.trimmed().startsWith(QLatin1Char('#')) &&
                                     !selector.trimmed().startsWith(QLatin1Char('['));
                static const QRegularExpression conFondo(
                    QStringLiteral("background(?:-color)?\\s*:\\s*(?!transparent|none)"));
                const bool relleno = cuerpo.contains(conFondo);
                if (relleno &&
                    ((principal && rellenoConTextoBlanco(cuerpo)) || chipElegido || pildora)) {
                    halladas << m.captured(0).simplified();
                    break;
                }
            }
        }
    }
    // Bare declarations set on a button.
    static const QRegularExpression llamada(QStringLiteral("(\\w+)\\s*->\\s*setStyleSheet\\s*\\("));
    for (auto it = llamada.globalMatch(fuente); it.hasNext();) {
        const auto m = it.next();
        QString texto;
        for (const Literal &l : literales(argumento(fuente, m.capturedEnd() - 1))) texto += l.texto;
        if (!texto.contains(QLatin1Char('{')) && rellenoConTextoBlanco(texto) &&
            esBoton(m.captured(1), fuente))
            halladas << m.captured(1) + QStringLiteral(": ") + texto.simplified();
    }
    // A palette that fills the button and writes white on it.
    static const QRegularExpression textoBlanco(
        QStringLiteral("QPalette::ButtonText\\s*,\\s*(?:QColor\\s*\\(\\s*)?(?:Qt::white|\"white\"|"
                       "\"#fff(?:fff)?\"|"
                       "255\\s*,\\s*255\\s*,\\s*255)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression relleno(QStringLiteral("QPalette::Button\\s*,"));
    const auto p = textoBlanco.match(fuente);
    if (p.hasMatch() && fuente.contains(relleno))
        halladas << QStringLiteral("paleta: ") + p.captured(0).simplified();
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

    // Chips of a row that holds their looks draw as chips with sheets of their own do, in
    // each form, chosen or not, and switch looks when clicked; they carry no sheet of their
    // own, and a colour the row was not prepared for still gets its look.
    void chipsDeFila_data() {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<int>("forma");
        for (bool oscuro : {false, true}) {
            const char *tema = oscuro ? "oscuro" : "claro";
            QTest::addRow("%s, relleno", tema) << oscuro << int(FormaChip::relleno);
            QTest::addRow("%s, tenida", tema) << oscuro << int(FormaChip::tenida);
            QTest::addRow("%s, contorno", tema) << oscuro << int(FormaChip::contorno);
        }
    }
    void chipsDeFila() {
        QFETCH(bool, oscuro);
        QFETCH(int, forma);
        QXTheme::segun(oscuro).aplicar();
        QWidget raiz;
        auto *col = new QVBoxLayout(&raiz);
        auto *propios = new QWidget(&raiz);
        auto *deFila = new QWidget(&raiz);
        auto *filaPropios = new QHBoxLayout(propios);
        auto *filaDeFila = new QHBoxLayout(deFila);
        col->addWidget(propios);
        col->addWidget(deFila);
        const QColor fuera(0x8B4513);
        // The row lists each colour twice (families share colours) but the last, which it
        // was not prepared for; it holds one look for each colour.
        const QList<QColor> distintos = coloresDeArea();
        QList<QColor> colores = distintos + distintos;
        prepararFilaChips(deFila, colores, FormaChip(forma));
        QCOMPARE(deFila->styleSheet().count(QStringLiteral(":checked")), distintos.size());
        colores << fuera;
        QList<QPushButton *> a, b;
        for (int i = 0; i < colores.size(); ++i) {
            const QString texto = QStringLiteral("Familia %1").arg(i);
            a << crearChip(texto, propios, colores[i], i % 2 == 0, FormaChip(forma));
            b << crearChipDeFila(texto, deFila, colores[i], i % 2 == 0);
            filaPropios->addWidget(a.last());
            filaDeFila->addWidget(b.last());
        }
        raiz.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raiz));
        const auto iguales = [&](const char *cuando) {
            for (int i = 0; i < a.size(); ++i) {
                QCOMPARE(b[i]->size(), a[i]->size());
                QVERIFY2(b[i]->grab().toImage() == a[i]->grab().toImage(),
                         qPrintable(QStringLiteral("%1, chip %2").arg(cuando).arg(i)));
            }
        };
        iguales("al abrirse");
        for (int i = 0; i < a.size() - 1; ++i) QVERIFY(b[i]->styleSheet().isEmpty());
        QVERIFY(!b.last()->styleSheet().isEmpty());
        for (int i = 0; i < a.size(); ++i) {
            QTest::mouseClick(a[i], Qt::LeftButton);
            QTest::mouseClick(b[i], Qt::LeftButton);
            QCOMPARE(b[i]->isChecked(), i % 2 != 0);
        }
        iguales("tras pulsarlos");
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
                   "class OcupableBtn : public QPushButton {\n  setStyleSheet(\"color: white; "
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
        // Every form a filled button's sheet takes.
        QTest::newRow("background-color")
            << QStringLiteral("\"QPushButton { background-color: #2563EB; color: #FFFFFF; }\"")
            << true;
        QTest::newRow("botón abstracto")
            << QStringLiteral("\"QAbstractButton { background: %1; color: white; }\"") << true;
        QTest::newRow("nombre de objeto solo")
            << QStringLiteral("\"#convertir { background: %1; color: white; }\"") << true;
        QTest::newRow("botón con nombre de objeto")
            << QStringLiteral("\"QPushButton#convertir{background:%1;color:rgb(255, 255, 255)}\"")
            << true;
        QTest::newRow("selector de propiedad")
            << QStringLiteral(
                   "\"QPushButton[activo=\\\"true\\\"] { background: %1; color: white; }\"")
            << true;
        QTest::newRow("propiedad sola")
            << QStringLiteral("\"[qxPropio=\\\"si\\\"] { background: %1; color: white; }\"")
            << true;
        QTest::newRow("dentro de otro")
            << QStringLiteral("\"QFrame#pie QPushButton { background: %1; color: white; }\"")
            << true;
        QTest::newRow("declaraciones sueltas en un botón")
            << QStringLiteral(
                   "auto *b = new QPushButton(t, this);\n"
                   "b->setStyleSheet(QStringLiteral(\"background:#2563EB;color:white;\"\n"
                   "                                \"border-radius:8px;padding:8px;\"));")
            << true;
        QTest::newRow("declaraciones sueltas en un botón hecho")
            << QStringLiteral("si_ = crearBoton(QStringLiteral(\"Sí\"), TipoBoton::principal, d);\n"
                              "si_->setStyleSheet(QStringLiteral(\"background:%1;color:white;\")"
                              ".arg(c.name()));")
            << true;
        QTest::newRow("declaraciones sueltas en un botón de la pantalla")
            << QStringLiteral(
                   "QPushButton *botonOcupado(QWidget *p) { return new QPushButton(p); }\n"
                   "auto *pub =\n    botonOcupado(card);\n"
                   "pub->setStyleSheet(QStringLiteral(\"background: #1A916E; color: white;\"));")
            << true;
        QTest::newRow("paleta")
            << QStringLiteral("QPalette p = b->palette();\np.setColor(QPalette::Button, color);\n"
                              "p.setColor(QPalette::ButtonText, Qt::white);\nb->setPalette(p);")
            << true;
        // Not a button: a badge or a card may be filled and written in white.
        QTest::newRow("etiqueta rellena")
            << QStringLiteral("auto *l = new QLabel(t, this);\n"
                              "l->setStyleSheet(QStringLiteral(\"background:%1;color:white;\"));")
            << false;
        QTest::newRow("etiqueta con nombre")
            << QStringLiteral("\"QLabel#insignia { background: %1; color: white; }\"") << false;
        QTest::newRow("tarjeta redondeada por nombre")
            << QStringLiteral("\"#tarjeta { background: %1; border-radius: 14px; }\"") << false;
        QTest::newRow("paleta de texto sin relleno")
            << QStringLiteral("p.setColor(QPalette::ButtonText, Qt::white);") << false;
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

    // A tool button with its text under its icon (the till's method buttons) has the
    // text's width to fit, the icon stacked above it: a label as wide as the button less
    // a few pixels fits, one wider than the button is cut.
    void textoBajoElIcono_data() {
        QTest::addColumn<int>("sobra");  // the button's width less the text's
        QTest::addColumn<bool>("cabe");
        QTest::newRow("holgado") << 8 << true;
        QTest::newRow("justo") << 0 << true;
        QTest::newRow("corto") << -12 << false;
    }
    void textoBajoElIcono() {
        QFETCH(int, sobra);
        QFETCH(bool, cabe);
        QWidget raiz;
        auto *fila = new QHBoxLayout(&raiz);
        auto *b = new QToolButton(&raiz);
        b->setObjectName(QStringLiteral("metodo"));
        b->setText(QStringLiteral("Transferencia"));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(24, 24));
        QPixmap cuadro(24, 24);
        cuadro.fill(Qt::black);
        b->setIcon(QIcon(cuadro));
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
        const int texto = QFontMetrics(b->font()).horizontalAdvance(b->text());
        b->setFixedSize(texto + sobra, 68);
        fila->addWidget(b);
        raiz.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raiz));
        const QStringList faltas = qxtest::textosQueNoCaben(&raiz, false);
        QVERIFY2(faltas.isEmpty() == cabe, qPrintable(faltas.join(QLatin1Char('\n'))));
    }

    // The check measures what the layouts laid out: a field of a window on screen whose
    // layout has a request pending (here: invalidated, the field left at a height it
    // would never be given) is measured once the layout has run, at the height the layout
    // gives it, not at the one it held before.
    void textosMedidosYaColocados() {
        QWidget raiz;
        auto *columna = new QVBoxLayout(&raiz);
        auto *campo = new QLineEdit;
        campo->setObjectName(QStringLiteral("alto"));
        campo->setPlaceholderText(QStringLiteral("Alto (m)"));
        columna->addWidget(campo);
        raiz.resize(300, 120);
        raiz.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raiz));
        campo->setGeometry(campo->x(), campo->y(), campo->width(), 8);
        columna->invalidate();
        QCOMPARE(qxtest::textosQueNoCaben(&raiz, false), QStringList());
        QCOMPARE(campo->height(), campo->sizeHint().height());
    }

    // Screens take their main buttons and chips from the makers: none paints a filled
    // push button or a chip of its own, with a style sheet or by hand. The files left out
    // say why, and each still holds what it is left out for (else it joins the rule).
    void pantallasSinEstilosPropios() {
        const QString raiz = QStringLiteral(QUEXAL_SOURCE_DIR "/src/features/");
        struct Fuera {
            const char *ruta;
            const char *porque;
        };
        static const Fuera fuera[] = {
            {"tpv/zona_ticket.cpp", "the till's keys are tiles in their own colours"},
            {"tpv/dialogos_tpv.cpp", "the till's pads are tiles in their own colours"},
            {"comandero/comandero_screen.cpp", "the waiter's keys are tiles in their own colours"},
            {"comandero/inicio_comandero_screen.cpp",
             "the waiter's start keys are tiles in their own colours"},
            {"comandero/dialogos_comandero.cpp",
             "the waiter's pads are tiles in their own colours"},
            {"opciones/modulos_screen.cpp",
             "the sending-environment chips are tinted and bold, another shape than a chip's"},
            {"taller/seguimiento_reparacion_screen.cpp",
             "the public tracking page keeps its own light look in both themes"},
        };
        QHash<QString, QString> porque;
        for (const Fuera &f : fuera)
            porque.insert(QString::fromLatin1(f.ruta), QString::fromUtf8(f.porque));
        const QStringList pintadosFuera{QStringLiteral("TpvGridBtn")};
        QStringList propios;
        QSet<QString> pintados, fueraUsados;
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
            const QStringList hojas = estilosPropiosDeBoton(fuente);
            if (porque.contains(rel)) {
                if (!hojas.isEmpty()) fueraUsados << rel;
                continue;
            }
            for (const QString &hoja : hojas) propios << rel + QStringLiteral(": ") + hoja.left(90);
        }
        propios += QStringList(pintados.begin(), pintados.end());
        for (auto it = porque.cbegin(); it != porque.cend(); ++it)
            if (!fueraUsados.contains(it.key()))
                propios << it.key() +
                               QStringLiteral(" ya no tiene hojas propias: sale de la lista (") +
                               it.value() + QLatin1Char(')');
        QVERIFY(leidos > 100);
        QVERIFY2(propios.isEmpty(), qPrintable(propios.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestBoton)
#include "test_boton.moc"

/*
 * Draws an on-screen keypad and feeds its screen keys and the physical keyboard into the same two
 * callbacks, one for a typed character and one for delete. The keypad widget holds the keyboard
 * focus while its painted keys never take it, so clicking and typing can be mixed freely. A click
 * runs a lambda, and a key press goes through a digit table and a short switch; both end in the
 * same pair of methods. Nothing here stores the entered text: that is left to whoever supplied the
 * callbacks. One flag decides whether a decimal comma exists, both as a key on screen and for the
 * keyboard.
 */
#include "shared/widgets/teclados.h"

#include "core/platform/fuentes.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>

#include <array>

namespace qx {

namespace {

// The twenty physical digit keys: main row and numeric keypad.
struct TeclaDigito {
    int tecla;
    bool tecladoNumerico;
    char digito;
};

// Both halves yield the same characters; the flag has to match exactly, so a digit missing from
// one half would stop working on that part of the keyboard only.
constexpr std::array<TeclaDigito, 20> kDigitos = {{
    {Qt::Key_0, false, '0'}, {Qt::Key_1, false, '1'}, {Qt::Key_2, false, '2'},
    {Qt::Key_3, false, '3'}, {Qt::Key_4, false, '4'}, {Qt::Key_5, false, '5'},
    {Qt::Key_6, false, '6'}, {Qt::Key_7, false, '7'}, {Qt::Key_8, false, '8'},
    {Qt::Key_9, false, '9'}, {Qt::Key_0, true, '0'},  {Qt::Key_1, true, '1'},
    {Qt::Key_2, true, '2'},  {Qt::Key_3, true, '3'},  {Qt::Key_4, true, '4'},
    {Qt::Key_5, true, '5'},  {Qt::Key_6, true, '6'},  {Qt::Key_7, true, '7'},
    {Qt::Key_8, true, '8'},  {Qt::Key_9, true, '9'},
}};

// Chooses only how a key is painted; what a click does is set by the connection made in the
// keypad's constructor.
enum class TipoTecla { Digito, Coma, Borrar };

// One key of a keypad: a rounded tile on the raised surface colour; the delete key is
// a backspace icon in the error colour on a faint error-coloured tile.
class Tecla : public QAbstractButton {
public:
    Tecla(TipoTecla tipo, const QString &texto, QWidget *parent)
        : QAbstractButton(parent), tipo_(tipo) {
        setText(texto);
        // A click leaves the focus where it was, so physical typing keeps reaching the keypad.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(TecladoBase::altoTecla);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Makes Qt repaint the key when the pointer enters or leaves; the hover veil below depends
        // on it.
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return {64, TecladoBase::altoTecla}; }
    QSize minimumSizeHint() const override { return {32, TecladoBase::altoTecla}; }

protected:
    void paintEvent(QPaintEvent *) override {
        const QXTheme &tema = QXTheme::de(this);
        const EsquemaColores &c = tema.colores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const bool borrar = tipo_ == TipoTecla::Borrar;
        p.setPen(Qt::NoPen);
        p.setBrush(borrar ? conOpacidad(c.error, 0.10) : c.surfaceContainerHighest);
        p.drawRoundedRect(r, 12, 12);
        // Touch feedback: a light veil while hovered, a stronger one while pressed.
        const QColor tinta = borrar ? c.error : c.onSurface;
        // Pressed is tested first because a key held down by the mouse is normally under it too.
        if (isDown()) {
            p.setBrush(conOpacidad(tinta, 0.12));
            p.drawRoundedRect(r, 12, 12);
        } else if (underMouse()) {
            p.setBrush(conOpacidad(tinta, 0.05));
            p.drawRoundedRect(r, 12, 12);
        }
        if (borrar) {
            // Centres the 22 px icon: on a key 64 wide the centre is x = 32, so the icon runs from
            // 21 to 43.
            pintarIcono(p, Icono::Retroceso,
                        QRectF(0, 0, 22, 22).translated(r.center() - QPointF(11, 11)), c.error);
            return;
        }
        // The tile was drawn with no pen, and text drawn that way would not show.
        p.setPen(c.onSurface);
        p.setFont(fuenteTitulo(tipo_ == TipoTecla::Coma ? 24 : 22, 600));
        p.drawText(r, Qt::AlignCenter, text());
    }

private:
    TipoTecla tipo_;
};

}  // namespace

// Looks only at the key code and the keypad flag, ignoring other modifiers, so the caller must
// sort out shortcuts first. The 5 of the numeric keypad gives "5" through the second half of the
// table; a key that is no digit gives nullopt.
std::optional<QString> digitoDeTecla(const QKeyEvent &evento) {
    const bool numerico = evento.modifiers().testFlag(Qt::KeypadModifier);
    for (const TeclaDigito &t : kDigitos)
        if (t.tecla == evento.key() && t.tecladoNumerico == numerico)
            return QString(QLatin1Char(t.digito));
    return std::nullopt;
}

TecladoBase::TecladoBase(bool conComa, OnTecla onTecla, OnBorrar onBorrar, QWidget *parent)
    : QWidget(parent), conComa_(conComa), onTecla_(std::move(onTecla)),
      onBorrar_(std::move(onBorrar)) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *rejilla = new QGridLayout(this);
    rejilla->setContentsMargins(0, 0, 0, 0);
    rejilla->setSpacing(separacion);
    static const char *const filas[3][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}};
    auto digito = [this](const QString &d) {
        auto *t = new Tecla(TipoTecla::Digito, d, this);
        t->setObjectName(QStringLiteral("tecla_") + d);
        // The digit is captured by value because the lambda outlives this call.
        connect(t, &QAbstractButton::clicked, this, [this, d] { tecla(d); });
        return t;
    };
    // Row 0 holds 7 8 9 and row 2 holds 1 2 3, as on a numeric keypad; f = 1, col = 2 gives "6".
    for (int f = 0; f < 3; ++f)
        for (int col = 0; col < 3; ++col)
            rejilla->addWidget(digito(QLatin1String(filas[f][col])), f, col);
    if (conComa_) {
        auto *coma = new Tecla(TipoTecla::Coma, QStringLiteral(","), this);
        coma->setObjectName(QStringLiteral("tecla_coma"));
        connect(coma, &QAbstractButton::clicked, this, [this] { tecla(QStringLiteral(",")); });
        rejilla->addWidget(coma, 3, 0);
    } else {
        // An empty place of a key's size, with no action.
        auto *hueco = new QWidget(this);
        hueco->setObjectName(QStringLiteral("hueco"));
        hueco->setFixedHeight(altoTecla);
        hueco->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        rejilla->addWidget(hueco, 3, 0);
    }
    rejilla->addWidget(digito(QStringLiteral("0")), 3, 1);
    auto *borrarTecla = new Tecla(TipoTecla::Borrar, QString(), this);
    borrarTecla->setObjectName(QStringLiteral("tecla_borrar"));
    borrarTecla->setToolTip(QStringLiteral("Borrar"));
    connect(borrarTecla, &QAbstractButton::clicked, this, [this] { borrar(); });
    rejilla->addWidget(borrarTecla, 3, 2);
    // Equal stretch keeps the three columns growing alike.
    for (int col = 0; col < 3; ++col) rejilla->setColumnStretch(col, 1);
}

// An empty callback is allowed and makes the key do nothing.
void TecladoBase::tecla(const QString &texto) {
    if (onTecla_) onTecla_(texto);
}

void TecladoBase::borrar() {
    if (onBorrar_) onBorrar_();
}

void TecladoBase::keyPressEvent(QKeyEvent *event) {
    // Shortcuts with Ctrl, Alt or Meta belong to the screen around the keypad.
    const auto atajo = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->modifiers() & atajo) {
        event->ignore();
        return;
    }
    // Comes after the shortcut test, since the lookup would also accept Ctrl+5 as a 5.
    if (const auto d = digitoDeTecla(*event)) {
        event->accept();
        tecla(*d);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        event->accept();
        borrar();
        return;
    // Either key enters a comma, so the callback never has to deal with a point. Without the comma
    // key both fall through to ignore() and pass to the parent widget.
    case Qt::Key_Comma:
    case Qt::Key_Period:
        if (conComa_) {
            event->accept();
            tecla(QStringLiteral(","));
            return;
        }
        break;
    default:
        break;
    }
    event->ignore();
}

void TecladoBase::mousePressEvent(QMouseEvent *event) {
    // A click on the keypad between its keys brings the keyboard back to it.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TecladoBase::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only the first showing takes the focus; showing the keypad again leaves it with whichever
    // widget has it.
    if (!mostrado_) {
        mostrado_ = true;
        setFocus(Qt::OtherFocusReason);
    }
}

// Without the comma: the bottom left place stays empty and the physical comma and point are
// ignored.
TecladoPin::TecladoPin(OnTecla onTecla, OnBorrar onBorrar, QWidget *parent)
    : TecladoBase(false, std::move(onTecla), std::move(onBorrar), parent) {}

TecladoNumerico::TecladoNumerico(OnTecla onTecla, OnBorrar onBorrar, QWidget *parent)
    : TecladoBase(true, std::move(onTecla), std::move(onBorrar), parent) {}

}  // namespace qx

/*
 * Shows the notice bars of a window: coloured strips with an optional icon, a wrapped text and an
 * optional button. The public functions choose colour, duration and action, and end in mostrar(),
 * which clears the bars already on the window and creates a BarraAviso there. From then on the bar
 * looks after itself: it places itself through an event filter on the window and goes away on its
 * timer or button. The window owns it as a child, so no pointer to it is kept here.
 */
#include "shared/widgets/qx_snack.h"

#include "core/platform/fuentes.h"
#include "core/platform/impresoras.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>
#include <QtMath>

namespace qx {

namespace {

constexpr int margenLateral = 16;
constexpr int margenInferior = 16;
constexpr int radio = 10;
constexpr int tamIcono = 18;
constexpr int separacion = 10;

// Decides the bar's colour and whether it carries an icon; Simple has none.
enum class Tipo { Error, Confirmacion, Simple };

const QColor colorError(0xD3, 0x2F, 0x2F);
const QColor colorConfirmacion(0x1A, 0x91, 0x6E);
const QColor colorSimple(0x32, 0x32, 0x32);

// The bar's icon, drawn on a 24-unit grid: a ring with an exclamation mark (error) or a
// filled circle with a check cut out of it (confirmation), in white.
class IconoAviso : public QWidget {
public:
    IconoAviso(Tipo tipo, QColor fondo, QWidget *parent)
        : QWidget(parent), tipo_(tipo), fondo_(fondo) {
        setFixedSize(tamIcono, tamIcono);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 24-unit grid onto the widget: at 18 pixels the factor is 0.75, so a pen of 2
        // units draws 1.5 pixels wide.
        p.scale(width() / 24.0, height() / 24.0);
        const QColor blanco(Qt::white);
        if (tipo_ == Tipo::Error) {
            p.setPen(QPen(blanco, 2.0));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(12, 12), 9, 9);
            p.setPen(QPen(blanco, 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(12, 7.5), QPointF(12, 12.5));
            p.setPen(Qt::NoPen);
            p.setBrush(blanco);
            p.drawEllipse(QPointF(12, 16.2), 1.2, 1.2);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(blanco);
            p.drawEllipse(QPointF(12, 12), 10, 10);
            QPainterPath check;
            check.moveTo(7.5, 12.3);
            check.lineTo(10.6, 15.4);
            check.lineTo(16.6, 9.4);
            // The check is painted in the bar's own colour rather than erased, so `fondo_` must be
            // the colour the bar is filled with or the mark stops looking cut out.
            p.setPen(QPen(fondo_, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(check);
        }
    }

private:
    Tipo tipo_;
    QColor fondo_;
};

// The notice's text, wrapped between words and, where one word alone is wider than the
// bar (a saved file's long path), inside it: the whole text is always shown.
class TextoAviso : public QLabel {
public:
    TextoAviso(const QString &texto, QWidget *padre) : QLabel(texto, padre) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setProperty("qxPartirPalabras", true);
    }
    // Makes the row's layout ask heightForWidth(), which is how a long text makes the whole bar
    // taller. It holds whatever size policy the label is given later.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override {
        QTextLayout l;
        // Rounded up so that a fractional height, say 33.2, reserves 34 pixels and the last line
        // is not clipped.
        return qCeil(disponer(l, ancho));
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text()) + 1, fontMetrics().height()};
    }
    // Independent of the text's length, so a long path does not demand its full width from the
    // layout.
    QSize minimumSizeHint() const override {
        return {fontMetrics().averageCharWidth() * 10, fontMetrics().height()};
    }

protected:
    // Draws with the same disponer() that measured the height, so the lines break where
    // heightForWidth() assumed. The style sheet's white arrives through the palette.
    void paintEvent(QPaintEvent *) override {
        QTextLayout l;
        const qreal alto = disponer(l, contentsRect().width());
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect r = contentsRect();
        // Centres the block vertically: 34 of text in 40 starts 3 down. The floor of 0 keeps the
        // first line visible when the text is taller than its room.
        l.draw(&p, QPointF(r.left(), r.top() + std::max<qreal>(0, (r.height() - alto) / 2)));
    }

private:
    // Lays the text out in `ancho`; its height.
    qreal disponer(QTextLayout &l, int ancho) const {
        l.setText(text());
        l.setFont(font());
        QTextOption o;
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        l.setTextOption(o);
        qreal y = 0;
        l.beginLayout();
        for (QTextLine linea = l.createLine(); linea.isValid(); linea = l.createLine()) {
            // A width of at least 1 keeps the layout valid when the window leaves no room for
            // text.
            linea.setLineWidth(std::max(1, ancho));
            linea.setPosition(QPointF(0, y));
            y += linea.height();
        }
        l.endLayout();
        return y;
    }
};

// One floating bar, a child of the window it covers. It follows the window's size and
// removes itself when its time is up.
class BarraAviso : public QFrame {
public:
    BarraAviso(QWidget *ventana, Tipo tipo, const QString &mensaje, int duracionMs,
               const AccionAviso &accion)
        : QFrame(ventana), ventana_(ventana) {
        setObjectName(QLatin1String(snack::nombreBarra));
        setAttribute(Qt::WA_StyledBackground);
        const QColor fondo = tipo == Tipo::Error          ? colorError
                             : tipo == Tipo::Confirmacion ? colorConfirmacion
                                                          : colorSimple;
        // The selector includes the object name because the text label is a QFrame too and would
        // otherwise take the same background and corners.
        setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border-radius: %3px; }")
                          .arg(QLatin1String(snack::nombreBarra), fondo.name())
                          .arg(radio));

        auto *fila = new QHBoxLayout(this);
        fila->setContentsMargins(16, 14, 16, 14);
        fila->setSpacing(separacion);
        if (tipo != Tipo::Simple)
            fila->addWidget(new IconoAviso(tipo, fondo, this), 0, Qt::AlignVCenter);
        texto_ = new TextoAviso(mensaje, this);
        texto_->setFont(fuenteTexto(13, 500));
        texto_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        texto_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        fila->addWidget(texto_, 1);
        if (!accion.texto.isEmpty()) agregarAccion(fila, accion);
        // With no duration there is no timer: the bar stays until its button is pressed, another
        // notice replaces it or the window is destroyed.
        if (duracionMs <= 0) {
            ventana->installEventFilter(this);
            colocar();
            show();
            raise();
            return;
        }

        auto *temporizador = new QTimer(this);
        temporizador->setObjectName(QLatin1String(snack::nombreTemporizador));
        temporizador->setSingleShot(true);
        temporizador->setInterval(duracionMs);
        // Hidden at once but deleted later, because the timer emitting this signal is a child of
        // the bar and must outlive its own signal.
        QObject::connect(temporizador, &QTimer::timeout, this, [this] {
            hide();
            deleteLater();
        });
        temporizador->start();

        ventana->installEventFilter(this);
        colocar();
        show();
        raise();
    }

protected:
    // Only watches: the event still reaches the window. The bar is raised again so that it stays
    // above its siblings.
    bool eventFilter(QObject *objeto, QEvent *evento) override {
        if (objeto == ventana_ &&
            (evento->type() == QEvent::Resize || evento->type() == QEvent::LayoutRequest)) {
            colocar();
            raise();
        }
        return QFrame::eventFilter(objeto, evento);
    }

private:
    void agregarAccion(QHBoxLayout *fila, const AccionAviso &accion) {
        auto *boton = new QPushButton(accion.texto, this);
        boton->setObjectName(QLatin1String(snack::nombreAccion));
        boton->setFont(fuenteTexto(13, 700));
        boton->setCursor(Qt::PointingHandCursor);
        boton->setStyleSheet(QStringLiteral(
            "QPushButton { color: #8AB4F8; background: transparent; border: none; padding: 4px "
            "8px; } QPushButton:hover { background: rgba(255,255,255,0.12); border-radius: 6px; "
            "}"));
        // Copied because `accion` is a reference that need not live until the click.
        const std::function<void()> alPulsar = accion.alPulsar;
        // The bar is hidden before the action runs, and deletion waits for the event loop. An
        // action that shows another notice may therefore find this bar and schedule its deletion
        // again, which is harmless.
        QObject::connect(boton, &QPushButton::clicked, this, [this, alPulsar] {
            hide();
            deleteLater();
            if (alPulsar) alPulsar();
        });
        fila->addWidget(boton, 0, Qt::AlignVCenter);
    }

    // Anchors the bar to the window's bottom edge, growing upwards. In a 400 × 600 window it is
    // 400 - 32 = 368 wide; if that width needs 50 of height, its top is at 600 - 16 - 50 = 534.
    void colocar() {
        if (!ventana_) return;
        const int ancho = qMax(0, ventana_->width() - 2 * margenLateral);
        const int alto =
            layout()->hasHeightForWidth() ? layout()->heightForWidth(ancho) : sizeHint().height();
        setGeometry(margenLateral, ventana_->height() - margenInferior - alto, ancho, alto);
    }

    QPointer<QWidget> ventana_;
    QLabel *texto_ = nullptr;
};

void mostrar(QWidget *contexto, Tipo tipo, const QString &mensaje, int duracionMs,
             const AccionAviso &accion = {}) {
    if (!contexto) return;
    QWidget *ventana = contexto->window();
    // Only one notice at a time: the new one replaces whatever is showing.
    const auto anteriores = ventana->findChildren<QFrame *>(QLatin1String(snack::nombreBarra),
                                                            Qt::FindDirectChildrenOnly);
    for (QFrame *barra : anteriores) {
        barra->hide();
        // Deletion is deferred, so the old bar loses its name now; a search by name then finds
        // only the new one.
        barra->setObjectName(QString());
        barra->deleteLater();
    }
    new BarraAviso(ventana, tipo, mensaje, duracionMs, accion);
}

}  // namespace

void mostrarError(QWidget *contexto, const QString &mensaje) {
    mostrar(contexto, Tipo::Error, mensaje, 4000);
}

void mostrarConfirmacion(QWidget *contexto, const QString &mensaje) {
    mostrar(contexto, Tipo::Confirmacion, mensaje, 3000);
}

void mostrarAviso(QWidget *contexto, const QString &mensaje, int duracionMs, AccionAviso accion) {
    mostrar(contexto, Tipo::Simple, mensaje, duracionMs, accion);
}

// The folder is tried even with a null `contexto`; only the failure notice needs a widget. The
// guarded pointer is checked after the attempt, in case the widget went away meanwhile.
void abrirCarpetaOAvisar(QWidget *contexto, const QString &carpeta) {
    QPointer<QWidget> donde(contexto);
    if (abrirCarpeta(carpeta) || !donde) return;
    mostrarError(donde.data(),
                 QStringLiteral("No hay ningún programa para abrir carpetas en este equipo. "
                                "Está en ") +
                     QDir::toNativeSeparators(carpeta));
}

// An empty `ruta` shows nothing. The action keeps the folder, so "/tmp/rep/a.pdf" opens
// "/tmp/rep", and a guarded pointer, since the bar belongs to the window and can outlast
// `contexto` during its 8 seconds.
void avisarArchivoEscrito(QWidget *contexto, const QString &mensaje, const QString &ruta) {
    if (ruta.isEmpty()) return;
    const QString carpeta = QFileInfo(ruta).absolutePath();
    QPointer<QWidget> donde(contexto);
    AccionAviso abrir{QStringLiteral("Abrir carpeta"),
                      [carpeta, donde] { abrirCarpetaOAvisar(donde, carpeta); }};
    mostrarAviso(contexto, mensaje, 8000, std::move(abrir));
}

// Native separators are for the reader only; the untouched `ruta` is what the folder is taken
// from.
void avisarArchivoGuardado(QWidget *contexto, const QString &ruta, const QString &que) {
    avisarArchivoEscrito(
        contexto, que + QStringLiteral(" guardado en ") + QDir::toNativeSeparators(ruta), ruta);
}

void avisarPdfGuardado(QWidget *contexto, const QString &ruta) {
    avisarArchivoGuardado(contexto, ruta, QStringLiteral("PDF"));
}

}  // namespace qx

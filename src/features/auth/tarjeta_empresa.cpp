/*
 * Draws the card of a saved company account, with its logo, name and role badge, and arranges such
 * cards in a grid or in wrapped rows. A logo comes from a cache shared by the whole run or from
 * the network, and the company's initial stands in until an image arrives. The card paints its own
 * text and badge, while the logo is a child widget that lets the mouse through. Presses become
 * either a tap or a long press, never both.
 */
#include "features/auth/tarjeta_empresa.h"

#include "core/platform/fuentes.h"
#include "core/platform/red.h"
#include "core/util/tareas.h"
#include "shared/widgets/qx_theme.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include <cmath>

namespace qx {

// The gestion case leaves the switch on purpose: the final return serves both that role and any
// value outside the enumeration.
InsigniaRol insigniaRol(RolDispositivo rol) {
    switch (rol) {
    case RolDispositivo::tpv:
        return {QStringLiteral("TPV"), QColor::fromRgba(0xFFE8533A)};
    case RolDispositivo::comandero:
        return {QStringLiteral("Comandero"), QColor::fromRgba(0xFF1A916E)};
    case RolDispositivo::gestion:
        break;
    }
    return {QStringLiteral("Gestión"), QColor::fromRgba(0xFF7864C8)};
}

// ---------------------------------------------------------------- logo tile

namespace {

// Logos already fetched in this run, by address (the cards view is rebuilt on resizes).
QHash<QString, QPixmap> &logosCargados() {
    static QHash<QString, QPixmap> cache;
    return cache;
}

ClienteRed &red() {
    // Created on first use and never deleted, so it is not torn down among the static objects at
    // exit, when the Qt application may already be gone.
    static ClienteRed *cliente = new ClienteRed;
    return *cliente;
}

// Fetches and decodes one logo. The callback runs after a failed request or unreadable data too,
// and then gets a null pixmap. Parameters are taken by value because they must survive the wait.
QCoro::Task<void> pedirLogoTarjeta(QPointer<LogoOInicial> yo, QString url,
                                   std::function<void(QPointer<LogoOInicial>, QPixmap)> fin) {
    PeticionRed peticion;
    peticion.url = QUrl(url);
    peticion.redirecciones = RedireccionesRed::sinBajarSeguridad;
    const RespuestaRed respuesta = co_await red().enviar(std::move(peticion));
    QPixmap imagen;
    if (respuesta.sinError()) imagen.loadFromData(respuesta.cuerpo);
    fin(yo, imagen);
}

}  // namespace

LogoOInicial::LogoOInicial(const CuentaGuardada &cuenta, int lado, QWidget *parent)
    : QWidget(parent), nombre_(QString::fromStdString(cuenta.nombreEmpresa)) {
    setObjectName(QStringLiteral("logoOInicial"));
    setFixedSize(lado, lado);
    // Presses on the logo go to the card below it, so the whole surface reacts as one button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (cuenta.logoUrl && !cuenta.logoUrl->empty()) cargar(QString::fromStdString(*cuenta.logoUrl));
}

// Runs from the constructor, so a cached logo needs no repaint request and no signal: it is in
// place before the first paint.
void LogoOInicial::cargar(const QString &url) {
    if (auto it = logosCargados().constFind(url); it != logosCargados().constEnd()) {
        logo_ = *it;
        return;
    }
    sinEsperar(pedirLogoTarjeta(QPointer<LogoOInicial>(this), url,
                                [url](QPointer<LogoOInicial> yo, QPixmap imagen) {
                                    // Stored before the widget is tested, so a download that
                                    // finishes after its card was rebuilt still serves the next
                                    // card with that address. Failures are not stored, and a later
                                    // card asks again.
                                    if (!imagen.isNull()) logosCargados().insert(url, imagen);
                                    if (!yo) return;
                                    // A null image is harmless here, as paintEvent then goes on
                                    // drawing the initial. The signal below marks the end of the
                                    // attempt, not its success.
                                    yo->logo_ = imagen;
                                    yo->update();
                                    Q_EMIT yo->cargaTerminada();
                                }));
}

void LogoOInicial::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal lado = width();
    const qreal radio = 0.18 * lado;
    QPainterPath forma;
    forma.addRoundedRect(QRectF(rect()), radio, radio);
    if (!logo_.isNull()) {
        // Scaled to cover the square, centred, clipped to the rounded corners.
        const QPixmap cubierto = logo_.scaled(
            size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.setClipPath(forma);
        // The scaled pixmap is in device pixels and must be brought back to logical ones. A 100 by
        // 50 logo on a 64 tile at ratio 2 becomes 256 by 128, which is 128 by 64 logical, and
        // starts at x = -32 so that both sides are cut equally.
        const QSizeF logico = QSizeF(cubierto.size()) / devicePixelRatioF();
        p.drawPixmap(
            QRectF(QPointF((lado - logico.width()) / 2, (lado - logico.height()) / 2), logico),
            cubierto, QRectF(cubierto.rect()));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QXTheme::de(this).colores().primary);
    p.drawPath(forma);
    p.setPen(Qt::white);
    p.setFont(fuenteTitulo(0.45 * lado, 800));
    p.drawText(rect(), Qt::AlignCenter, inicial());
}

// ---------------------------------------------------------------- card

TarjetaEmpresa::TarjetaEmpresa(const CuentaGuardada &cuenta, std::function<void()> alPulsar,
                               std::function<void()> alMantener, QWidget *parent)
    : QWidget(parent), cuenta_(cuenta), alPulsar_(std::move(alPulsar)),
      alMantener_(std::move(alMantener)) {
    setObjectName(QStringLiteral("tarjetaEmpresa"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setMinimumSize(120, 150);
    auto *logo = new LogoOInicial(cuenta_, 64, this);
    logo->move(0, 0);
    pulsacionLarga_.setSingleShot(true);
    pulsacionLarga_.setInterval(kPulsacionLargaMs);
    connect(&pulsacionLarga_, &QTimer::timeout, this, [this] {
        // Both flags change before the callback, so the button release that follows a long press
        // is not taken for a tap as well.
        mantenida_ = true;
        pulsada_ = false;
        if (alMantener_) alMantener_();
    });
}

void TarjetaEmpresa::paintEvent(QPaintEvent *) {
    const QXTheme &tema = QXTheme::de(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(tema.colores().outline, 1));
    QColor fondo = tema.colores().surface;
    // A factor under 100 makes darker() lighten the colour, so hovering brightens the card in the
    // dark theme and darkens it slightly in the light one.
    if (underMouse() || pulsada_) fondo = fondo.darker(tema.oscuro() ? 80 : 104);
    p.setBrush(fondo);
    p.drawRoundedRect(r, 14, 14);

    // Logo, name and badge as one centred column.
    QFont fNombre = tema.fuente(EstiloTexto::TitleMedium);
    const QFontMetrics fmN(fNombre);
    QFont fInsignia = tema.fuente(EstiloTexto::LabelSmall);
    fInsignia.setBold(true);
    const QFontMetrics fmI(fInsignia);
    const int anchoTexto = width() - 20;

    // The name in at most two lines, the second cut with an ellipsis.
    QStringList lineas;
    {
        const QString nombre = QString::fromStdString(cuenta_.nombreEmpresa);
        QTextLayout tl(nombre, fNombre);
        tl.beginLayout();
        int desde = 0;
        for (int i = 0; i < 2; ++i) {
            QTextLine l = tl.createLine();
            // A short name ends here with one line and an empty one with none; the heights below
            // follow the number of lines obtained.
            if (!l.isValid()) break;
            l.setLineWidth(anchoTexto);
            // The second line takes all the remaining text, not just what the layout would fit, so
            // that elidedText can show that something was cut.
            if (i == 1) {
                lineas << fmN.elidedText(nombre.mid(l.textStart()).simplified(), Qt::ElideRight,
                                         anchoTexto);
            } else {
                lineas << nombre.mid(l.textStart(), l.textLength()).trimmed();
            }
            desde = l.textStart() + l.textLength();
        }
        tl.endLayout();
        (void)desde;
    }
    const int altoNombre = int(lineas.size()) * fmN.lineSpacing();
    const int altoInsignia = fmI.height() + 6;
    // With a line spacing of 20, two lines and a badge 20 high, the column is 64 + 10 + 40 + 8 +
    // 20 = 142, and in a card 150 high it starts at y = 4.
    const int total = 64 + 10 + altoNombre + 8 + altoInsignia;
    int y = (height() - total) / 2;
    // The logo is placed here because its position depends on how many lines the name took.
    if (auto *logo = findChild<LogoOInicial *>()) logo->move((width() - 64) / 2, y);
    y += 64 + 10;
    p.setFont(fNombre);
    p.setPen(tema.colores().onSurface);
    for (const QString &l : lineas) {
        p.drawText(QRect(10, y, anchoTexto, fmN.lineSpacing()), Qt::AlignCenter, l);
        y += fmN.lineSpacing();
    }
    y += 8;
    const InsigniaRol ins = insigniaRol(cuenta_.rol);
    const int anchoInsignia = fmI.horizontalAdvance(ins.texto) + 16;
    const QRectF pastilla((width() - anchoInsignia) / 2.0, y, anchoInsignia, altoInsignia);
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(ins.color, 0.10));
    p.drawRoundedRect(pastilla, altoInsignia / 2.0, altoInsignia / 2.0);
    p.setPen(ins.color);
    p.setFont(fInsignia);
    p.drawText(pastilla, Qt::AlignCenter, ins.texto);
}

// The right button stands for a long press and acts at once, without the timer. The left button
// only arms the timer; whether it was a tap is settled on release or when the time runs out.
void TarjetaEmpresa::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        if (alMantener_) alMantener_();
        return;
    }
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    mantenida_ = false;
    pulsada_ = true;
    pulsacionLarga_.start();
    update();
}

void TarjetaEmpresa::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    pulsacionLarga_.stop();
    // A release outside the card cancels the tap, and one after the long press has fired is
    // ignored. The callback comes last, after the state is reset, so no member is used once it has
    // run.
    const bool pulsar = pulsada_ && !mantenida_ && rect().contains(event->position().toPoint());
    pulsada_ = false;
    update();
    if (pulsar && alPulsar_) alPulsar_();
}

// ---------------------------------------------------------------- layout

namespace {
constexpr int kColumnaMax = 220;
constexpr int kAltoRejilla = 180;
constexpr int kHuecoRejilla = 16;
constexpr int kHuecoFilas = 12;
}  // namespace

DisposicionTarjetas::DisposicionTarjetas(bool rejilla, QWidget *parent)
    : QLayout(parent), rejilla_(rejilla) {
    setContentsMargins(0, 0, 0, 0);
}

DisposicionTarjetas::~DisposicionTarjetas() {
    // The layout owns its items, as Qt expects of a QLayout; deleting an item does not delete the
    // widget it wraps.
    for (auto *i : items_) delete i;
}

void DisposicionTarjetas::addItem(QLayoutItem *item) { items_.push_back(item); }

QLayoutItem *DisposicionTarjetas::itemAt(int i) const {
    return i >= 0 && i < count() ? items_[size_t(i)] : nullptr;
}

// Ownership passes to the caller. The null result past the end is what stops the usual loops that
// empty a layout.
QLayoutItem *DisposicionTarjetas::takeAt(int i) {
    if (i < 0 || i >= count()) return nullptr;
    QLayoutItem *item = items_[size_t(i)];
    items_.erase(items_.begin() + i);
    return item;
}

QSize DisposicionTarjetas::sizeHint() const { return minimumSize(); }

QSize DisposicionTarjetas::minimumSize() const {
    QSize s;
    for (auto *i : items_) s = s.expandedTo(i->minimumSize());
    if (rejilla_) s.setHeight(kAltoRejilla);
    return s;
}

// A dry run of the same placement code, so the height announced and the height really used cannot
// drift apart.
int DisposicionTarjetas::heightForWidth(int ancho) const {
    return colocar(QRect(0, 0, ancho, 0), false);
}

void DisposicionTarjetas::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    colocar(rect, true);
}

// Places the items when aplicar is true and in both cases returns the height used, which is 0 for
// an empty layout.
int DisposicionTarjetas::colocar(const QRect &r, bool aplicar) const {
    if (items_.empty()) return 0;
    if (rejilla_) {
        // As many columns as fit at 220 at most; fewer cards than columns stand centred.
        const int caben = std::max(
            1, int(std::ceil(double(r.width() + kHuecoRejilla) / (kColumnaMax + kHuecoRejilla))));
        const int columnas = std::min(caben, int(items_.size()));
        // The width comes from the columns that fit, not from those in use, so a few cards do not
        // grow. At 700 wide 4 fit, each (700 - 48) / 4 = 163; two cards then take 342 and start at
        // x = 179.
        const double ancho =
            std::min<double>(kColumnaMax, double(r.width() - kHuecoRejilla * (caben - 1)) / caben);
        const double total = columnas * ancho + (columnas - 1) * kHuecoRejilla;
        const double x0 = r.x() + (r.width() - total) / 2;
        int fila = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            const int c = int(i) % columnas;
            fila = int(i) / columnas;
            if (aplicar) {
                const int x = int(std::lround(x0 + c * (ancho + kHuecoRejilla)));
                items_[i]->setGeometry(QRect(x, r.y() + fila * (kAltoRejilla + kHuecoRejilla),
                                             int(ancho), kAltoRejilla));
            }
        }
        // After the loop fila is the index of the last row: 5 cards in 4 columns leave it at 1,
        // giving 2 * 180 + 16 = 376.
        return (fila + 1) * kAltoRejilla + fila * kHuecoRejilla;
    }
    // Wrapped rows, each centred.
    std::vector<std::vector<QLayoutItem *>> filas(1);
    int usado = 0;
    for (auto *i : items_) {
        const int w = i->sizeHint().width();
        // Cards 120 wide in a row of 400 reach 384 after three, and a fourth would need 516, so it
        // wraps. The test for an empty row lets a card wider than the layout take a row alone
        // instead of leaving a blank one.
        if (!filas.back().empty() && usado + kHuecoFilas + w > r.width()) {
            filas.emplace_back();
            usado = 0;
        }
        usado += (filas.back().empty() ? 0 : kHuecoFilas) + w;
        filas.back().push_back(i);
    }
    int y = r.y();
    for (const auto &f : filas) {
        int ancho = 0, alto = 0;
        for (auto *i : f) {
            ancho += i->sizeHint().width();
            alto = std::max(alto, i->sizeHint().height());
        }
        ancho += kHuecoFilas * int(f.size() - 1);
        // A row wider than the space starts at the left edge instead of at a negative offset.
        int x = r.x() + std::max(0, (r.width() - ancho) / 2);
        for (auto *i : f) {
            if (aplicar) i->setGeometry(QRect(QPoint(x, y), i->sizeHint()));
            x += i->sizeHint().width() + kHuecoFilas;
        }
        y += alto + kHuecoFilas;
    }
    // Takes off the gap added after the last row and the starting offset, leaving only the height.
    return y - kHuecoFilas - r.y();
}

}  // namespace qx

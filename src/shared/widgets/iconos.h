#pragma once
// The program's registry of line icons: each glyph drawn once, with QPainter on a
// 24 × 24 grid, so they take any size and colour and need no image files. A new glyph is
// a value in `Icono` and its drawing in iconos.cpp.

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace qx {

enum class Icono {
    Atras,                // arrow pointing left
    Casa,                 // house
    Chevron,              // chevron pointing right
    Retroceso,            // backspace key: a tag pointing left with a cross
    Cara,                 // smiling face
    Lapiz,                // pencil
    Papelera,             // bin
    Pin,                  // a field with dots (PIN)
    Documento,            // sheet with lines
    Personas,             // two people
    Caja,                 // parcel
    Etiqueta,             // price tag
    Camion,               // delivery truck
    Grafica,              // bar chart
    Billetes,             // a banknote
    Tarjeta,              // bank card
    Movil,                // mobile phone
    Banco,                // bank building
    Ojo,                  // open eye
    Recibo,               // receipt with a torn edge
    Impresora,            // printer
    Guardar,              // floppy disk
    Cerrar,               // cross
    Sobre,                // envelope (e-mail)
    Candado,              // lock (password)
    OjoTachado,           // struck-through eye
    Escudo,               // shield with a tick
    Marca,                // tick
    AvisoCirculo,         // circle with an exclamation mark
    Mas,                  // plus
    Terminal,             // point-of-sale terminal
    Ordenador,            // computer screen on a stand
    Sol,                  // sun with rays
    Luna,                 // crescent moon
    Salir,                // door with an arrow leaving it
    AvisoTriangulo,       // warning triangle with an exclamation mark
    CajaRegistradora,     // till
    LlaveCirculo,         // spanner in a circle
    Mosaico,              // grid of four tiles
    Lupa,                 // magnifier
    Reloj,                // clock
    DocumentoRedondeado,  // sheet with lines, rounded corners
    MasCirculo,           // plus in a circle
    Dispositivos,         // monitor with a phone in front
    RelojCandado,         // clock with a padlock
    Copiar,               // two overlapping sheets
    CandadoCerrado,       // outlined padlock, shut, with a keyhole
    CandadoAbierto,       // outlined padlock, open, with a keyhole
    CandadoLleno,         // filled padlock, shut
    CandadoLlenoAbierto,  // filled padlock, open
    Persona,              // head and shoulders (an arc)
    PersonaHombros,       // head and rounded shoulders
    PersonaMas,           // a person with a plus
    Resumen,              // sheet with three lines
    LupaTachada,          // struck-through magnifier
    Telefono,             // telephone handset
    Edificio,             // two buildings
    Categorias,           // a triangle, a circle and two squares
    Inventario,           // three stacked boxes
    NotaLapiz,            // a sheet with lines and a pen across it
    Ajustes,              // cog wheel
    Actualizacion,        // phone with an arrow pointing down
    Descarga,             // arrow down onto a line
    Huella,               // fingerprint
    Pareja,               // two people side by side
    Tienda,               // shop front with an awning
    Comercio,             // shopping bag
    Placa,                // identity card
    Ubicacion,            // map pin
    Buzon,                // letterbox with its flag
    Ciudad,               // two buildings of a city
    Mapa,                 // folded map
    Calendario,           // calendar page
    Evento,               // calendar page with a marked day
    Mesa,                 // a table seen from the side
    Euro,                 // euro sign
    Llevar,               // carrier bag
    Cubiertos,            // fork and knife
    Arriba,               // chevron up
    Abajo,                // chevron down
    Moto,                 // delivery: a parcel with speed lines
    Informacion,          // circle with an "i"
    MarcaCirculo,         // tick in a circle
    Mazo,                 // judge's gavel
    Deslizadores,         // three sliders
    PersonaEngranaje,     // a person with a cog
    ArchivoSubida,        // sheet with an arrow up
    ListaNumerada,        // numbered list
    Paleta,               // painter's palette
    Lista,                // bulleted list
    Llave,                // spanner
    CalendarioMarca,      // calendar with a tick
    CalendarioCruz,       // calendar with a cross
    Tablet,               // tablet
    Portatil,             // laptop
    Coche,                // car
    Electrodomestico,     // washing machine
    Television,           // television on a stand
    Bandeja,              // inbox tray
    Portapapeles,         // clipboard with pending lines
    CruzCirculo,          // cross in a circle
    Bandera,              // flag
    Escaner,              // barcode scanner frame
    Nota,                 // note with a folded corner
    Categoria,            // triangle, circle and square (a family without icon)
    Prohibido,            // circle crossed by a bar ("no icon")
    CodigoBarras,         // bar code
    Historial,            // clock with a turning arrow
    FotoMas,              // camera with a plus
    Cuantos               // how many there are (not a glyph)
};

// Paints `icono` inside `rect` (kept square and centred) in `color`, its lines `grosor`
// grid units wide (0: the glyph's own width).
void pintarIcono(QPainter &p, Icono icono, const QRectF &rect, const QColor &color,
                 qreal grosor = 0);

// Sets `p` up to draw on the 24 × 24 icon grid inside `rect` (kept square and
// centred): antialiased, a round-capped pen `grosor` grid units wide in `color`, no
// brush. The caller saves `p` before and restores it after.
void prepararRejilla(QPainter &p, const QRectF &rect, const QColor &color, qreal grosor = 2.0);

// Draws an icon inside a rect in a colour (e.g. with prepararRejilla).
using DibujoIcono = std::function<void(QPainter &, const QRectF &, const QColor &)>;

// An icon drawn by `dibujo` in `color`, drawn afresh at every size it is shown at
// (`px` is its nominal size), dimmed when disabled.
QIcon iconoDibujado(DibujoIcono dibujo, const QColor &color, int px = 24);

// The icon as a QIcon in `color`, drawn afresh at every size it is shown at (`px` is
// its nominal size); `grosor` as in pintarIcono.
QIcon icono(Icono icono, const QColor &color, int px = 24, qreal grosor = 0);

class MedioPago;
// A payment method's glyph: banknotes, a card, a mobile phone, a bank building.
Icono iconoDe(MedioPago medio);

class VistaIcono;
// A widget that shows `icono` at a fixed size; `grosor` as in pintarIcono.
VistaIcono *vistaIcono(Icono icono, const QColor &color, int px, QWidget *parent = nullptr,
                       qreal grosor = 0);

// A widget that shows one drawn icon at a fixed size; its colour may change later.
// Mouse events pass through to what lies under it.
class VistaIcono : public QWidget {
public:
    VistaIcono(DibujoIcono dibujo, const QColor &color, int px, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DibujoIcono dibujo_;
    QColor color_;
};

// ---------------------------------------------------------------- family icons
//
// The drawn icons a product family can carry, by the key stored in its `icon_id`. Each
// is drawn with vector shapes in the family colour, translucent tints of it and
// translucent white highlights, so one drawing serves every colour and size. Points are
// fractions of the box; corner radii are fixed pixels; nothing is clipped.

struct FamiliaIconMeta {
    std::string key;
    std::string label;  // shown as the icon's tooltip
    bool operator==(const FamiliaIconMeta &) const = default;
};

// One family icon's drawing in one colour. It keeps no state besides its key and colour.
class PintorFamilia {
public:
    using Dibujo = void (*)(QPainter &, qreal w, qreal h, const QColor &);
    PintorFamilia(std::string key, Dibujo dibujo, QColor color)
        : key_(std::move(key)), dibujo_(dibujo), color_(color) {}
    const std::string &key() const { return key_; }
    QColor color() const { return color_; }
    // Paints the whole `size` box, with its top-left corner at the painter's origin.
    void paint(QPainter &p, const QSizeF &size) const;
    // True exactly when the colours differ (alpha included).
    bool shouldRepaint(const PintorFamilia &anterior) const {
        return anterior.color_.rgba() != color_.rgba();
    }

private:
    std::string key_;
    Dibujo dibujo_;
    QColor color_;
};

class FamiliaIconRegistry {
public:
    // Each call builds a new list; `todos` is the three groups in this order.
    static std::vector<FamiliaIconMeta> peluqueria();
    static std::vector<FamiliaIconMeta> barRestaurante();
    static std::vector<FamiliaIconMeta> ropaModa();
    static std::vector<FamiliaIconMeta> todos();
    // The painter of `key` (exact, case-sensitive) in `color`; none for any other text.
    static std::optional<PintorFamilia> getPainter(const std::string &key, const QColor &color);
};

// Paints a family's icon inside `rect` (kept square and centred): the registered
// drawing of `key`, or the category glyph when the key is absent or unknown.
void pintarFamiliaIcon(QPainter &p, const std::optional<std::string> &key, const QRectF &rect,
                       const QColor &color);

// A family's icon at a fixed square size. Mouse events pass through it.
class FamiliaIcon : public QWidget {
public:
    FamiliaIcon(std::optional<std::string> key, const QColor &color, int size,
                QWidget *parent = nullptr);
    const std::optional<std::string> &key() const { return key_; }
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<std::string> key_;
    QColor color_;
};

}  // namespace qx

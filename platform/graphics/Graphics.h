// Colours, fonts, pens and brushes, the drawing surface (TCanvas over a
// QPainter), bitmaps and the system text drawing call.
#pragma once

#include "HeaderBegin.h"

#include "Classes.h"
#include "SysUtils.h"

#include <QFont>
#include <QImage>
#include <cstdint>
#include <memory>

class QColor;
class QPainter;

namespace lp {

// ---------------------------------------------------------------------------
// Colours

// 0x00BBGGRR is a red-green-blue colour; 0x800000nn is system colour nn,
// looked up in the application's palette when painting; clNone is "no colour".
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: bit 31 set, low byte the colour's number.
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The red-green-blue value (0x00BBGGRR) of a colour: system colours are
// looked up in the application's current palette (so they follow the
// desktop's theme); clNone and clDefault give black. Needs a QGuiApplication
// for system colours; without one they give the classic defaults.
TColor ColorToRGB(TColor Color);
// The colour as Qt's colour; clNone gives a fully transparent colour.
QColor ColorToQColor(TColor Color);
// An opaque Qt colour as 0x00BBGGRR (alpha ignored).
TColor QColorToColor(const QColor &Color);

// How well two opaque colours tell apart as text and background: the ratio
// of their relative luminances (each plus 0.05), from 1 (the same) to 21
// (black and white). 4.5 is the least that body text needs.
double ContrastRatio(const QColor &A, const QColor &B);
// The colour to paint text of colour Text on Back: Text itself when the two
// reach 4.5:1, else black or white, whichever reads better on Back. Where a
// fixed fill meets the desktop's text colour (or a fixed text colour the
// desktop's fill) under a dark or high-contrast theme, the text stays
// readable; with the colours a program chose to read, nothing changes.
QColor ReadableTextColor(const QColor &Text, const QColor &Back);

// ---------------------------------------------------------------------------
// Pens, brushes, fonts

// Base of fonts, pens and brushes: tells a listener when a property changes.
class TGraphicsObject : public TObject {
public:
  // Called after every change that alters the object; Sender is the object.
  TNotifyEvent OnChange;

protected:
  void Changed();
};

// Fill pattern of a brush; values as stored in form descriptions (8 bits).
enum TBrushStyle : Byte {
  bsSolid = 0,
  bsClear = 1,      // nothing is filled
  bsHorizontal = 2, // horizontal lines
  bsVertical = 3,   // vertical lines
  bsFDiagonal = 4,  // lines falling from left to right: "\"
  bsBDiagonal = 5,  // lines rising from left to right: "/"
  bsCross = 6,      // upright cross
  bsDiagCross = 7,  // diagonal cross
};

// A brush. Colour and style are coupled, so that code which only picks a
// colour gets a filled brush: setting a colour turns a bsClear brush into
// bsSolid; setting bsClear sets the colour to clWhite.
class TBrush : public TGraphicsObject {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);
  // Copies colour and style (without the coupling rules).
  void Assign(const TBrush &Source);

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// How the pen combines with what is already painted: copy, invert the
// destination (pmNot), or exclusive-or with the pen colour (pmXor).
enum TPenMode { pmCopy, pmNot, pmXor };

class TPen : public TGraphicsObject {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);
  void Assign(const TPen &Source);

private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  TPenMode FMode = pmCopy;
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// A set of TFontStyle bits.
using TFontStyles = unsigned;

// A font: name, height in pixels, colour and style. Height < 0 is the pixel
// height of the characters (as stored in form descriptions: -11 is 8 points
// at 96 pixels per inch); Height > 0 is the height of the whole character
// cell. Size is in points at 96 pixels per inch, the resolution the forms
// were designed at. "System" and the empty name map to the desktop's
// sans-serif UI font; "MS Sans Serif" and "Arial" to Liberation Sans (the
// dialog face with its letters set at 95% of their advance), "Times
// New Roman" and "Courier New" to their metric-compatible Liberation fonts,
// where installed (else the name goes to the font database as it is).
class TFont : public TGraphicsObject {
public:
  TFont();
  const String &Name() const { return FName; }
  void SetName(const String &Value);
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  int Size() const;
  void SetSize(int Points);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  // Copies every property; raises OnChange once when anything differed.
  void Assign(const TFont &Source);
  bool operator==(const TFont &Other) const;

  // The Qt font for painting (cached; rebuilt after a change).
  const QFont &Handle() const;

private:
  String FName;
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle = 0;
  mutable QFont FHandle;
  mutable bool FHandleValid = false;
};

// ---------------------------------------------------------------------------
// The drawing surface

class TBitmap;

// Drawing surface over a QPainter. A control's canvas is bound to a painter
// only during its paint handler (BeginPaint/EndPaint); a bitmap's canvas draws
// into the bitmap. Drawing calls on an unbound canvas do nothing; measuring
// calls (TextWidth, TextHeight) always work.
//
// Rules the programs' paint code relies on: a bsSolid brush gives text an opaque
// background of the brush colour, every other style a transparent one;
// hatch patterns start at the surface's own top-left corner.
class TCanvas : public TObject {
public:
  TCanvas();
  ~TCanvas() override;

  TFont *Font() { return &FFont; }
  TBrush *Brush() { return &FBrush; }
  TPen *Pen() { return &FPen; }
  // Copies every property of Value into the canvas font.
  void SetFont(const TFont &Value) { FFont.Assign(Value); }

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint Value) { FPenPos = Value; }

  // Fills Rect (right and bottom exclusive) with the brush; bsClear fills nothing.
  void FillRect(const TRect &Rect);
  // Draws a 1-pixel frame along the inside of Rect in the brush colour.
  void FrameRect(const TRect &Rect);
  // Outline in the pen, inside filled with the brush; (X2, Y2) exclusive.
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect &Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void MoveTo(int X, int Y);
  // A line in the pen from PenPos to (X, Y), the end point excluded; PenPos
  // becomes (X, Y).
  void LineTo(int X, int Y);
  // Text with its top-left corner at (X, Y) in the font; the background of
  // the text cell is filled with the brush colour only for a bsSolid brush.
  // Not clipped. PenPos moves to the end of the text.
  void TextOut(int X, int Y, const String &Text);
  // As TextOut, clipped to Rect; for any brush other than bsClear the whole
  // of Rect is first filled with the brush colour.
  void TextRect(const TRect &Rect, int X, int Y, const String &Text);
  int TextWidth(const String &Text) const;
  // Height of a text line in the font (ascent plus descent).
  int TextHeight(const String &Text) const;
  // A dotted rectangle that inverts what is below; drawing it twice restores
  // the pixels.
  void DrawFocusRect(const TRect &Rect);
  // Draws the bitmap with its top-left corner at (X, Y). Null does nothing.
  void Draw(int X, int Y, const TBitmap *Graphic);
  // Draws the bitmap scaled into Rect.
  void StretchDraw(const TRect &Rect, const TBitmap *Graphic);
  // Reads one pixel of a bitmap canvas; -1 when unbound or outside.
  TColor Pixel(int X, int Y) const;

  // What lies behind text drawn on a non-solid brush (a label's or a grid's
  // colour), or clNone (the default) when the canvas does not know. Text is
  // painted in TextColor(). A control's canvas starts each paint with none:
  // the paint sets it where its text is meant to be read, and decorations
  // drawn before (an embossed copy of a caption) keep their own colours.
  TColor Backdrop() const { return FBackdrop; }
  void SetBackdrop(TColor Value) { FBackdrop = Value; }
  // The colour TextOut, TextRect and DrawText paint text in: the font's,
  // made readable (ReadableTextColor) against the brush colour of a solid
  // brush, else against Backdrop when it is known.
  QColor TextColor() const;

  // Binds the canvas to an active painter (not owned) until EndPaint. The
  // brush origin is set to the painter's origin so hatch tiles start at the
  // surface's corner.
  void BeginPaint(QPainter *Painter);
  void EndPaint();
  // The bound painter, or null.
  QPainter *Painter() const { return FPainter; }
  // The painter to draw with now: binds a bitmap canvas on demand; null when
  // the canvas cannot draw at the moment.
  QPainter *ActivePainter() {
    RequirePainter();
    return FPainter;
  }
  bool HandleAllocated() const { return FPainter != nullptr; }

protected:
  // Hook for surfaces that bind a painter on demand (bitmaps).
  virtual void RequirePainter() {}

private:
  void ApplyPen();
  void ApplyBrush();

  TFont FFont;
  TBrush FBrush;
  TPen FPen;
  TPoint FPenPos;
  QPainter *FPainter = nullptr;
  TColor FBackdrop = clNone;
};

// A bitmap: an image in memory with a canvas to draw on.
class TBitmap : public TObject {
public:
  TBitmap();
  ~TBitmap() override;

  // The size in the layer's pixels. A bitmap given an image with a device
  // pixel ratio above 1 (SetImage) holds that many more pixels in each
  // direction for a screen that shows them: 32 x 32 pixels at ratio 2 make a
  // 16 x 16 bitmap.
  int Width() const;
  int Height() const;
  // Pixels per layer pixel in each direction (1 unless SetImage gave more).
  qreal DevicePixelRatio() const { return FImage.devicePixelRatio(); }
  // Resizes; the new pixels are white, and the ratio goes back to 1.
  void SetSize(int AWidth, int AHeight);
  bool Empty() const;
  // Reads a picture file (.bmp and the other formats Qt knows). Throws
  // EInvalidGraphic with the reason when the file cannot be read or decoded;
  // the bitmap is unchanged then.
  void LoadFromFile(const String &FileName);
  // Throws EInvalidGraphic when the file cannot be written.
  void SaveToFile(const String &FileName) const;
  void Assign(const TBitmap &Source);
  // The canvas drawing into this bitmap. The bitmap owns it.
  TCanvas *Canvas();
  // The pixels as a QImage (ends any drawing in progress on the canvas),
  // with the bitmap's device pixel ratio.
  const QImage &Image() const;
  // Takes Value's pixels and its device pixel ratio; the canvas then draws in
  // layer pixels, each covering ratio x ratio of the image's.
  void SetImage(const QImage &Value);

private:
  class TBitmapCanvas;
  friend class TBitmapCanvas;
  mutable QImage FImage;
  std::unique_ptr<TBitmapCanvas> FCanvas;
};

class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

// ---------------------------------------------------------------------------
// The system text drawing call

constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_EXPANDTABS = 0x40;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;

// Draws Text inside Rect on Canvas in the canvas font and font colour:
// aligned by the DT_ flags, wrapped at word boundaries with DT_WORDBREAK,
// tabs expanded with DT_EXPANDTABS, "&" marking an underlined access key
// unless DT_NOPREFIX ("&&" is a literal "&"). The background follows the
// canvas rule (opaque for a bsSolid brush). With DT_CALCRECT nothing is drawn:
// Rect's Right and Bottom are set to fit the text. Returns the text's height.
int DrawText(TCanvas *Canvas, const String &Text, TRect &Rect, unsigned Flags);

} // namespace lp

#include "HeaderEnd.h"

// TBColumn: one column of a browse. It holds data only: where the cell values come from
// (a callback called with no arguments on the data source's current record), heading and
// footing texts ("a;b" is two lines), and optional picture, width, separators and colours.
// The browse reads Block, Heading, Footing, Picture, Width, ColSep, HeadSep, FootSep,
// DefColor and ColorBlock; Cargo, PreBlock, PostBlock and the style flags are the owner's.
//
// Typed properties accept a new value only of their own kind ("C" string, "N" number, "B"
// callback) and otherwise keep the old one, so once set they cannot be taken back to nil.
// DefColor adopts the caller's list itself and pads it in place to four entries.
//
// Every method runs as a routine of the trace ("TBCOLUMN:HEADING"). The column answers the
// same names as messages (and "_HEADING" for assignments) through its method table.
#ifndef CLIENTES_BROWSE_TBCOLUMN_H_
#define CLIENTES_BROWSE_TBCOLUMN_H_

#include <memory>
#include <string>
#include <vector>

#include "core/object.h"
#include "core/value.h"

namespace clientes {

class TBColumn : public Object {
 public:
  // A column as created: every variable nil, DefColor {1, 2, 1, 1}, no style flags.
  TBColumn();

  // Heading: the heading if it is a string, "" for nil, " " for any other kind; block: the
  // block if it is a callback, else nil; footing ""; a new DefColor {1, 2, 1, 1}; four style
  // flags, all false.
  TBColumn& New(const Value& heading = {}, const Value& block = {});

  std::string ClassName() const override { return "TBCOLUMN"; }

  // Readers, and writers that store a value of the property's kind and return the result.
  const Value& Heading() const;
  const Value& Heading(const Value& v);
  const Value& Footing() const;
  const Value& Footing(const Value& v);
  const Value& ColSep() const;
  const Value& ColSep(const Value& v);
  const Value& HeadSep() const;
  const Value& HeadSep(const Value& v);
  const Value& FootSep() const;
  const Value& FootSep(const Value& v);
  const Value& Picture() const;
  const Value& Picture(const Value& v);
  const Value& Block() const;
  const Value& Block(const Value& v);
  const Value& ColorBlock() const;
  const Value& ColorBlock(const Value& v);
  const Value& PreBlock() const;
  const Value& PreBlock(const Value& v);
  const Value& PostBlock() const;
  const Value& PostBlock(const Value& v);
  const Value& Width() const;
  const Value& Width(const Value& v);

  // Any value but nil is stored.
  const Value& Cargo() const;
  const Value& Cargo(const Value& v);

  // A non-empty list is adopted (not copied) and padded in place: {a} -> {a, a, a, a},
  // {a, b} -> {a, b, a, b}, {a, b, c} -> {a, b, c, a}; longer lists are cut to four. Anything
  // else keeps the current list. The entries are checked by the browse, not here.
  const Value& DefColor() const;
  const Value& DefColor(const Value& v);

  // The flag of style 'mode' as it was; a logical second argument becomes the new flag. A
  // mode above the number of styles gives false and changes nothing; a mode below 1 raises
  // the array access error (BASE 1132) and gives false.
  bool SetStyle(const Value& mode, const Value& flag = {});
  // Appends a flag when mode is the number of styles plus one and flag is a logical; true
  // only then.
  bool AddStyle(const Value& mode, const Value& flag = {});

 protected:
  const MethodTable* Methods() const override;

  Value bBlock;
  Value xCargo;
  Value bColorBlock;
  Value cColSep;
  Value aDefColor;
  Value cFooting;
  Value cFootSep;
  Value cHeading;
  Value cHeadSep;
  Value cPicture;
  Value nWidth;
  Value bPreBlock;
  Value bPostBlock;

 private:
  // Stores v into 'slot' when v's kind letter is 'kind'; returns the slot's value.
  static const Value& SetValue(const Value& v, Value& slot, char kind);
  void SetDefColor(const Value& v);

  std::vector<bool> aSetStyle;
};

// Makes a column and calls New with the two arguments.
std::shared_ptr<TBColumn> TBColumnNew(const Value& heading = {}, const Value& block = {});

}  // namespace clientes

#endif  // CLIENTES_BROWSE_TBCOLUMN_H_

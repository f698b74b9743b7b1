// For tests: a small terminal that understands the sequences of xterm-256color, xterm,
// tmux-256color, linux, vt100 and ansi as far as the frame writer uses them: cursor
// addressing and relative moves (by one cell, by a count, to a row or a column), carriage
// return, backspace, line feed and reverse index, scroll regions and scrolling by counts,
// line insert and delete, character insert (a blank, or insert mode), clearing, the 16
// colours with bold and blink, and the character set shifts. Text is UTF-8, each character
// taking the cells unicode/screen_clusters.h gives it: a wide character two (writing over
// either half blanks the other, as xterm does), a combining mark none (it joins the cell
// written last). Automatic margins are on until "\x1b[?7l" turns them off; while on, a
// character written in the last column wraps the cursor to the next line at once (scrolling
// at the bottom), as on the strictest terminals. Any other control byte, a C1 control
// character (U+0080 to U+009F), a character that shows nothing (zero width), a wide character
// written in the last column and a byte that is not UTF-8 fail the running test.
#ifndef CLIENTES_PLATFORM_TERMINAL_FAKE_TERMINAL_H_
#define CLIENTES_PLATFORM_TERMINAL_FAKE_TERMINAL_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"
#include "unicode/screen_clusters.h"

namespace clientes {

class FakeTerminal {
 public:
  enum class Part { kWhole, kLeft, kRight };  // of a wide character
  struct Cell {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // -1: the terminal's default
    bool bold = false, blink = false;
    Part part = Part::kWhole;
    std::u32string marks = {};
    bool operator==(const Cell&) const = default;
  };
  FakeTerminal(int rows, int cols)
      : rows_(rows), cols_(cols), bottom_(rows - 1), cells_(rows * cols) {}

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }
  const Cell& At(int r, int c) const { return cells_[static_cast<size_t>(r * cols_ + c)]; }
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  size_t Step(const std::string& s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    switch (b) {
      case 0x1b:
        return Escape(s, i);
      case '\n':
        LineFeed();
        return i + 1;
      case '\r':
        col_ = 0;
        return i + 1;
      case '\b':
        col_ = std::max(col_ - 1, 0);
        return i + 1;
      case 0x0e:
      case 0x0f:
        return i + 1;  // character set shifts
      default:
        break;
    }
    EXPECT_GE(b, 0x20) << "raw control byte " << int(b);
    EXPECT_NE(b, 0x7f);
    const Utf8Char decoded = DecodeUtf8(std::string_view(s).substr(i));
    EXPECT_TRUE(decoded.valid) << "not UTF-8 at byte " << i;
    EXPECT_FALSE(decoded.code_point >= 0x80 && decoded.code_point < 0xA0)
        << "raw control character U+" << std::hex << uint32_t{decoded.code_point};
    const char32_t ch = decoded.code_point;
    const size_t length = decoded.length;
    const Appearance appearance = AppearanceOf(ch);
    EXPECT_NE(appearance, Appearance::kDropped) << "zero-width U+" << std::hex << uint32_t{ch};
    if (appearance == Appearance::kMark) {
      EXPECT_GE(last_, 0) << "a mark before any character";
      if (last_ >= 0) cells_[static_cast<size_t>(last_)].marks.push_back(ch);
      return i + length;
    }
    const int width = appearance == Appearance::kDouble ? 2 : 1;
    if (row_ < rows_ && col_ < cols_) {
      EXPECT_LE(col_ + width, cols_) << "a wide character in the last column";
      if (insert_) InsertBlanks(width);
      for (int k = col_; k < std::min(col_ + width, cols_); ++k) Unpair(k);
      const Part first = width == 2 ? Part::kLeft : Part::kWhole;
      cells_[static_cast<size_t>(row_ * cols_ + col_)] = {ch, fg_, bg_, bold_, blink_, first, {}};
      if (width == 2 && col_ + 1 < cols_) {
        cells_[static_cast<size_t>(row_ * cols_ + col_ + 1)] = {ch,     fg_,          bg_, bold_,
                                                                blink_, Part::kRight, {}};
      }
      last_ = row_ * cols_ + col_;
    }
    for (int k = 0; k < width; ++k) {
      if (col_ < cols_ - 1) {
        ++col_;
      } else if (margins_) {
        col_ = 0;
        LineFeed();
      }
    }
    return i + length;
  }

  // Column k of the cursor's row is written over: the other half of a wide character it
  // holds half of becomes a blank.
  void Unpair(int k) {
    Cell& cell = cells_[static_cast<size_t>(row_ * cols_ + k)];
    if (cell.part == Part::kLeft && k + 1 < cols_) {
      cells_[static_cast<size_t>(row_ * cols_ + k + 1)] = Cell{U' ', -1, bg_};
    }
    if (cell.part == Part::kRight && k > 0) {
      cells_[static_cast<size_t>(row_ * cols_ + k - 1)] = Cell{U' ', -1, bg_};
    }
    cell.part = Part::kWhole;
  }

  size_t Escape(const std::string& s, size_t i) {
    if (s[i + 1] == 'M') {
      if (row_ == top_)
        ScrollDown(1);
      else if (row_ > 0)
        --row_;
      return i + 2;
    }
    if (s[i + 1] == '(' || s[i + 1] == ')') return i + 3;  // character set choice
    EXPECT_EQ(s[i + 1], '[') << "unexpected escape " << s.substr(i + 1, 4);
    size_t j = i + 2;
    bool private_mode = s[j] == '?';
    if (private_mode) ++j;
    std::vector<int> params{0};
    for (; s[j] >= '0' && s[j] <= ';'; ++j) {
      if (s[j] == ';')
        params.push_back(0);
      else
        params.back() = params.back() * 10 + (s[j] - '0');
    }
    const char final = s[j];
    auto p = [&](size_t k, int fallback) {
      return k < params.size() && params[k] ? params[k] : fallback;
    };
    if (private_mode) {
      if (params[0] == 7 && (final == 'h' || final == 'l')) margins_ = final == 'h';
      return j + 1;  // other modes (cursor, mouse): not modelled
    }
    switch (final) {
      case 'h':
      case 'l':
        if (params[0] == 4) insert_ = final == 'h';
        break;
      case '@':
        InsertBlanks(p(0, 1));
        break;
      case 'H':
        row_ = p(0, 1) - 1;
        col_ = p(1, 1) - 1;
        break;
      case 'A':
        row_ = std::max(row_ - p(0, 1), 0);
        break;
      case 'B':
        row_ = std::min(row_ + p(0, 1), rows_ - 1);
        break;
      case 'C':
        col_ = std::min(col_ + p(0, 1), cols_ - 1);
        break;
      case 'D':
        col_ = std::max(col_ - p(0, 1), 0);
        break;
      case 'G':
        col_ = p(0, 1) - 1;
        break;
      case 'd':
        row_ = p(0, 1) - 1;
        break;
      case 'r':
        top_ = p(0, 1) - 1;
        bottom_ = p(1, rows_) - 1;
        row_ = col_ = 0;
        break;
      case 'S':
        ScrollUp(p(0, 1));
        break;
      case 'T':
        ScrollDown(p(0, 1));
        break;
      case 'L':
        for (int k = 0; k < p(0, 1); ++k) InsertLine();
        break;
      case 'M':
        for (int k = 0; k < p(0, 1); ++k) DeleteLine();
        break;
      case 'J':
        Erase(params[0] == 2 ? 0 : row_ * cols_ + col_);
        break;
      case 'm':
        Attributes(params);
        break;
      default:
        break;  // erasing lines and the like: not used by the writer
    }
    return j + 1;
  }

  void Attributes(const std::vector<int>& params) {
    for (size_t k = 0; k < params.size(); ++k) {
      const int v = params[k];
      if (v == 0)
        fg_ = bg_ = -1, bold_ = blink_ = false;
      else if (v == 1)
        bold_ = true;
      else if (v == 5)
        blink_ = true;
      else if (v >= 30 && v <= 37)
        fg_ = v - 30;
      else if (v >= 90 && v <= 97)
        fg_ = v - 90 + 8;
      else if (v >= 40 && v <= 47)
        bg_ = v - 40;
      else if (v >= 100 && v <= 107)
        bg_ = v - 100 + 8;
      else if ((v == 38 || v == 48) && k + 2 < params.size()) {
        (v == 38 ? fg_ : bg_) = params[k + 2];
        k += 2;
      }
    }
  }

  void InsertBlanks(int n) {
    auto row = cells_.begin() + row_ * cols_;
    n = std::min(n, cols_ - col_);
    std::copy_backward(row + col_, row + cols_ - n, row + cols_);
    std::fill_n(row + col_, n, Cell{U' ', -1, bg_});
  }
  void Erase(int from) { std::fill(cells_.begin() + from, cells_.end(), Cell{U' ', -1, bg_}); }
  void LineFeed() {
    if (row_ == bottom_)
      ScrollUp(1);
    else if (row_ < rows_ - 1)
      ++row_;
  }
  void ScrollUp(int n) {
    for (int k = 0; k < n; ++k) {
      for (int r = top_; r < bottom_; ++r) CopyRow(r + 1, r);
      BlankRow(bottom_);
    }
  }
  void ScrollDown(int n) {
    for (int k = 0; k < n; ++k) {
      for (int r = bottom_; r > top_; --r) CopyRow(r - 1, r);
      BlankRow(top_);
    }
  }
  void InsertLine() {
    for (int r = bottom_; r > row_; --r) CopyRow(r - 1, r);
    BlankRow(row_);
  }
  void DeleteLine() {
    for (int r = row_; r < bottom_; ++r) CopyRow(r + 1, r);
    BlankRow(bottom_);
  }
  void CopyRow(int from, int to) {
    std::copy_n(cells_.begin() + from * cols_, cols_, cells_.begin() + to * cols_);
  }
  void BlankRow(int r) { std::fill_n(cells_.begin() + r * cols_, cols_, Cell{U' ', -1, bg_}); }

  int rows_, cols_;
  int top_ = 0, bottom_;
  int row_ = 0, col_ = 0;
  int fg_ = -1, bg_ = -1;
  bool bold_ = false, blink_ = false;
  bool margins_ = true, insert_ = false;
  int last_ = -1;  // the cell written last, which a combining mark joins
  std::vector<Cell> cells_;
};

}  // namespace clientes

#endif  // CLIENTES_PLATFORM_TERMINAL_FAKE_TERMINAL_H_

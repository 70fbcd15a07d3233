// The attributed texts of the program's views in its named fonts and colours. Each function answers a null
// text for a null text and covers the whole text with its attributes; "right-aligned" sets a paragraph
// style with right alignment, and without it there is no paragraph style at all.
#pragma once

#include "foundation/AttributedText.h"

AttributedText boldSystemFontAttributedString(const QString& text, bool rightAligned);
AttributedText systemFontAttributedString(const QString& text, bool rightAligned);
AttributedText listAttributedString(const QString& text, bool rightAligned, bool red);
AttributedText boldListAttributedString(const QString& text, bool rightAligned);
AttributedText drawerLabelAttributedString(const QString& text, bool rightAligned);
// The summary slip's and the account summaries' name for the drawer label text.
AttributedText summaryLabelAttributedString(const QString& text, bool rightAligned);
AttributedText slipTitleAttributedString(const QString& text, bool rightAligned);
AttributedText drawnBoldListAttributedString(const QString& text, bool rightAligned);
AttributedText drawnListAttributedString(const QString& text, bool rightAligned);
AttributedText printLineAttributedString(const QString& text, bool rightAligned);
AttributedText qrBillLabelAttributedString(const QString& text);
AttributedText qrBillBodyAttributedString(const QString& text);
// The body font in red on yellow: how the QR-bill view marks missing data.
AttributedText qrBillHighlightedAttributedString(const QString& text);
AttributedText menuTitleAttributedString(const QString& text);
AttributedText boldMenuTitleAttributedString(const QString& text);

// Shared attributes, made once.
const TextAttributes& printListAttributes();
const TextAttributes& qrBillLabelAttributes();
const TextAttributes& qrBillBodyAttributes();
const TextAttributes& qrBillHighlightedAttributes();
const TextAttributes& menuTitleAttributes();
const TextAttributes& boldMenuTitleAttributes();

// The text cut at its end with "…" until it fits `width` with a margin of 16 points; the cut text takes
// the font and colours of the first character. A text too short to cut comes back unchanged.
AttributedText attributedStringCutToWidth(const AttributedText& text, qreal width);

// The shared bullet that marks unread documents: "•" in the bold sans-serif of 30 points, light grey,
// lines at most 30 points high.
const AttributedText& bulletAttributedString();

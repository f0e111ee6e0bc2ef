#pragma once
// A shaped copy of a text value, shown in the label on the same object, with
// a few developer conveniences: spreadsheet-column conversions, the JSON
// preview of a store product and a one-off write of a short-ID record.

#include <optional>
#include <string>

#include "game/shell/product.h"
#include "game/shell/records.h"
#include "game/shell/shaped_text.h"
#include "platform/cloud/document_store.h"
#include "platform/engine/engine.h"

class FixGUITextCS : public engine::Component {
 public:
  std::string text;           // the text to shape
  std::string final_text;     // the shaped text
  bool tashkeel = true;       // keep the Arabic diacritics
  bool hinduNumbers = true;   // write digits as Arabic-Indic digits
  engine::Ref<engine::Label> _tmp_text_;  // held for the scene
  bool Is_TMP = false;                    // held for the scene

  std::string inputs;   // a spreadsheet column label such as "AB"
  int Result = 0;       // the column number of `inputs`
  std::string temp;     // `Result` turned back into a column label

  Product product_info;  // a store product to preview
  std::string json;      // the JSON text of `product_info`

  uID UpdateuID;    // the short-ID record written by savedata
  User UpdateInfo;  // held for the scene
  // The short player ID (10 digits) under which savedata writes `UpdateuID`.
  std::string SaveShortID = "1000000001";

  // Takes the document store's root.
  void OnCreate() override;
  // Shapes `text`, refreshes the previews and shows the shaped text.
  void OnFrame() override;

  // final_text = the shaped form of `text`.
  void SetText();
  // Spreadsheet column label to its number: A -> 1, Z -> 26, AA -> 27 (any case).
  static int NumberFromString(const std::string& column);
  // Column number to its label: 1 -> A, 27 -> AA; "" below 1.
  static std::string IntToLetters(int value);
  // Writes `UpdateuID` to UIDs/<SaveShortID>; logs "ITS DONE!" once it is stored.
  void savedata();

 private:
  std::optional<cloud::DocumentReference> reference;  // the document store's root
  ShapedText shaped_;                                 // `text` as last shaped
};

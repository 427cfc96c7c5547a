#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRectF>
#include <QSizeF>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Domain/ImportReview/ReviewChoices.h"
#include "Domain/Services/BudgetCalculator.h"
#include "Domain/ValueObjects/ClearedStatus.h"
#include "Ui/Converters/AmountToColorConverter.h"
#include "Ui/Converters/AsOfModeDisplayConverter.h"
#include "Ui/Converters/BlurEffect.h"
#include "Ui/Converters/BoolConverters.h"
#include "Ui/Converters/BoolToBlurEffectConverter.h"
#include "Ui/Converters/BoolToColorConverter.h"
#include "Ui/Converters/BoolToDoubleConverter.h"
#include "Ui/Converters/ClassificationToBrushConverter.h"
#include "Ui/Converters/ClearedStatusToBrushConverter.h"
#include "Ui/Converters/ClearedStatusToTooltipConverter.h"
#include "Ui/Converters/ConverterExceptions.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Converters/CurrencyParseHelper.h"
#include "Ui/Converters/CurrencySignedConverter.h"
#include "Ui/Converters/IndentConverter.h"
#include "Ui/Converters/NonZeroToBrushConverter.h"
#include "Ui/Converters/ScrollBarMarginConverter.h"
#include "Ui/Converters/SizeToWidthConverter.h"

namespace quintavel {
namespace converters_test {

QVariant D(const char* text) {
  return QVariant::fromValue(Decimal::Parse(QString::fromLatin1(text)));
}

template <class T>
QVariant V(T value) {
  return QVariant::fromValue(value);
}

// Three distinct brushes to tell the converters' answers apart.
class BrushConverterTest : public ::testing::Test {
 protected:
  SolidColorBrush first_{Qt::green};
  SolidColorBrush second_{Qt::red};
  SolidColorBrush third_{Qt::gray};
  SolidColorBrush fourth_{Qt::blue};
};

SolidColorBrush* AsBrush(const QVariant& value) { return value.value<SolidColorBrush*>(); }

TEST_F(BrushConverterTest, AmountToColorHasNoToleranceAroundZero) {
  AmountToColorConverter converter;
  converter.SetPositiveBrush(&first_);
  converter.SetNegativeBrush(&second_);
  converter.SetZeroBrush(&third_);
  EXPECT_EQ(AsBrush(converter.Convert(D("0.001"))), &first_);
  EXPECT_EQ(AsBrush(converter.Convert(D("-0.001"))), &second_);
  EXPECT_EQ(AsBrush(converter.Convert(D("0"))), &third_);
  EXPECT_EQ(AsBrush(converter.Convert(D("-0.00"))), &third_);
  EXPECT_EQ(AsBrush(converter.Convert(QStringLiteral("12"))), &third_);
  EXPECT_EQ(AsBrush(converter.Convert(12.5)), &third_);
  EXPECT_EQ(AsBrush(converter.Convert(QVariant())), &third_);
}

TEST_F(BrushConverterTest, NonZeroTreatsLessThanHalfACentAsZero) {
  NonZeroToBrushConverter converter;
  converter.SetNonZeroBrush(&first_);
  converter.SetZeroBrush(&third_);
  for (const char* zero : {"0.0049", "-0.0049", "0"}) {
    EXPECT_EQ(AsBrush(converter.Convert(D(zero))), &third_) << zero;
  }
  for (const char* non_zero : {"0.005", "-0.005", "1234.56"}) {
    EXPECT_EQ(AsBrush(converter.Convert(D(non_zero))), &first_) << non_zero;
  }
  EXPECT_EQ(AsBrush(converter.Convert(QStringLiteral("5"))), &third_);
}

TEST_F(BrushConverterTest, BooleansPickTheTrueSettingAndEverythingElseTheFalseOne) {
  BoolToColorConverter color;
  color.SetTrueBrush(&first_);
  color.SetFalseBrush(&second_);
  BoolToDoubleConverter number;
  number.SetTrueValue(1.0);
  number.SetFalseValue(0.3);
  const std::pair<QVariant, bool> cases[] = {{true, true},
                                             {false, false},
                                             {QStringLiteral("true"), false},
                                             {1, false},
                                             {QVariant(), false}};
  for (const auto& [value, as_true] : cases) {
    EXPECT_EQ(AsBrush(color.Convert(value)), as_true ? &first_ : &second_) << value.typeName();
    EXPECT_EQ(number.Convert(value).toDouble(), as_true ? 1.0 : 0.3) << value.typeName();
  }
  // Both values are 1 until set.
  EXPECT_EQ(BoolToDoubleConverter().Convert(false).toDouble(), 1.0);
  // An unset brush is no brush.
  EXPECT_EQ(AsBrush(BoolToColorConverter().Convert(true)), nullptr);
}

TEST_F(BrushConverterTest, ClassificationsShareTheConflictBrushAndUnknownOnesAreTransparent) {
  ClassificationToBrushConverter converter;
  converter.SetMatchedBrush(&first_);
  converter.SetConflictBrush(&second_);
  converter.SetBankOnlyBrush(&third_);
  converter.SetStatusChangedBrush(&fourth_);
  EXPECT_EQ(AsBrush(converter.Convert(V(RecordMergeType::Matched))), &first_);
  EXPECT_EQ(AsBrush(converter.Convert(V(RecordMergeType::Conflict))), &second_);
  EXPECT_EQ(AsBrush(converter.Convert(V(RecordMergeType::OursOnly))), &second_);
  EXPECT_EQ(AsBrush(converter.Convert(V(RecordMergeType::BankOnly))), &third_);
  EXPECT_EQ(AsBrush(converter.Convert(V(RecordMergeType::StatusChanged))), &fourth_);
  // QML hands an enumeration over as its number.
  EXPECT_EQ(AsBrush(converter.Convert(3)), &third_);
  for (const QVariant& other : {QVariant(), QVariant(7), QVariant(QStringLiteral("Matched")),
                                V(static_cast<RecordMergeType>(9))}) {
    SolidColorBrush* brush = AsBrush(converter.Convert(other));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->Color().alpha(), 0);
  }
}

TEST_F(BrushConverterTest, ClearedStatusesGiveTheirBrushAndTooltip) {
  ClearedStatusToBrushConverter brushes;
  brushes.SetUnclearedBrush(&first_);
  brushes.SetPendingBrush(&second_);
  brushes.SetClearedBrush(&third_);
  ClearedStatusToTooltipConverter tooltips;
  EXPECT_EQ(AsBrush(brushes.Convert(V(ClearedStatus::Pending))), &second_);
  EXPECT_EQ(AsBrush(brushes.Convert(V(ClearedStatus::Cleared))), &third_);
  EXPECT_EQ(AsBrush(brushes.Convert(V(ClearedStatus::Uncleared))), &first_);
  EXPECT_EQ(AsBrush(brushes.Convert(QVariant())), &first_);
  EXPECT_EQ(AsBrush(brushes.Convert(QStringLiteral("*"))), &first_);
  EXPECT_EQ(tooltips.Convert(V(ClearedStatus::Uncleared)).toString(),
            "New record. Click to mark as Pending");
  EXPECT_EQ(tooltips.Convert(V(ClearedStatus::Pending)).toString(),
            "Pending record. Click to mark as Cleared");
  EXPECT_EQ(tooltips.Convert(2).toString(), "Cleared record. Click to mark as New");
  EXPECT_TRUE(tooltips.Convert(QVariant()).isNull());
  EXPECT_TRUE(tooltips.Convert(V(static_cast<ClearedStatus>(5))).isNull());
}

TEST(ConvertersTest, BoolToOpacityDimsFalseAndLeavesOtherValuesUnset) {
  const ValueConverter& opacity = BoolConverters::ToOpacity();
  EXPECT_EQ(opacity.Convert(true).toDouble(), 1.0);
  EXPECT_EQ(opacity.Convert(false).toDouble(), 0.5);
  EXPECT_FALSE(opacity.Convert(QStringLiteral("yes")).isValid());
}

TEST(ConvertersTest, BlurIsANewEffectOfTheRadiusOnlyForTrue) {
  BoolToBlurEffectConverter converter;
  converter.SetRadius(10);
  const QVariant blurred = converter.Convert(true);
  ASSERT_EQ(blurred.metaType(), QMetaType::fromType<BlurEffect>());
  EXPECT_EQ(blurred.value<BlurEffect>().Radius, 10);
  EXPECT_FALSE(converter.Convert(false).isValid());
  EXPECT_FALSE(converter.Convert(1).isValid());
}

TEST(ConvertersTest, AsOfModesHaveTheirLabels) {
  AsOfModeDisplayConverter converter;
  EXPECT_EQ(converter.Convert(V(AsOfMode::EndOfMonth)).toString(), "End of Month");
  EXPECT_EQ(converter.Convert(V(AsOfMode::Today)).toString(), "Today");
  EXPECT_EQ(converter.Convert(QStringLiteral("Today")).toString(), "");
  EXPECT_THROW(converter.ConvertBack(QStringLiteral("Today")), UnsupportedConversionError);
}

TEST(ConvertersTest, IndentIsSixteenPixelsALevel) {
  IndentConverter converter;
  EXPECT_EQ(converter.Convert(3).value<Thickness>(), (Thickness{48, 0, 0, 0}));
  EXPECT_EQ(converter.Convert(0).value<Thickness>(), Thickness{});
  EXPECT_EQ(converter.Convert(QStringLiteral("3")).value<Thickness>(), Thickness{});
  EXPECT_EQ(IndentConverter::MarginFor(2), (Thickness{32, 0, 0, 0}));
  EXPECT_THROW(converter.ConvertBack(V(Thickness{})), UnsupportedConversionError);
}

TEST(ConvertersTest, ScrollBarMarginIsTheWidthTheContentLeaves) {
  ScrollBarMarginConverter converter;
  const auto right = [&](const QVariantList& values) {
    return converter.Convert(values).value<Thickness>().Right;
  };
  EXPECT_EQ(right({QRectF(0, 0, 500, 300), QSizeF(485, 900)}), 15);
  EXPECT_EQ(right({QRectF(0, 0, 500, 300), QSizeF(520, 900)}), 0);
  EXPECT_EQ(right({QRectF(0, 0, 500, 300), QSizeF(500, 900)}), 0);
  EXPECT_EQ(right({QSizeF(485, 900), QRectF(0, 0, 500, 300)}), 0);
  EXPECT_EQ(right({QRectF(0, 0, 500, 300)}), 0);
  EXPECT_EQ(right({QRectF(0, 0, 500, 300), QSizeF(485, 900), QSizeF(1, 1)}), 0);
  EXPECT_EQ(converter.Convert({QRectF(0, 0, 500, 300), QSizeF(485, 9)}).value<Thickness>(),
            (Thickness{0, 0, 15, 0}));
  EXPECT_THROW(converter.ConvertBack(QVariant()), ConvertBackError);
}

TEST(ConvertersTest, SizeToWidthOnlyForAPositiveWidth) {
  SizeToWidthConverter converter;
  EXPECT_EQ(converter.Convert(QSizeF(120, 30)).toDouble(), 120);
  EXPECT_FALSE(converter.Convert(QSizeF(0, 30)).isValid());
  EXPECT_FALSE(converter.Convert(120).isValid());
}

TEST(ConvertersTest, OneWayConvertersRefuseToConvertBack) {
  EXPECT_THROW(AmountToColorConverter().ConvertBack(QVariant()), ConvertBackError);
  EXPECT_THROW(BoolConverters::ToOpacity().ConvertBack(1.0), ConvertBackError);
}

// The currency converters read the process-wide formatter slots; each test sets them.
class CurrencyConverterTest : public ::testing::Test {
 protected:
  CurrencyConverterTest() {
    CurrencyFormatConverter::SetFormatter(formatter_);
    CurrencySignedConverter::SetFormatter(formatter_);
  }
  ~CurrencyConverterTest() override {
    CurrencyFormatConverter::SetFormatter(nullptr);
    CurrencySignedConverter::SetFormatter(nullptr);
  }

  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  CurrencyFormatConverter format_;
  CurrencySignedConverter signed_;
};

TEST_F(CurrencyConverterTest, ShowAmountsWithTheConfiguredSymbol) {
  const std::pair<const char*, const char*> cases[] = {
      {"-1234.5", "$-1,234.50"}, {"0", "$0.00"}, {"1234567.891", "$1,234,567.89"}};
  for (const auto& [amount, text] : cases) {
    EXPECT_EQ(format_.Convert(D(amount)).toString(), text) << amount;
    EXPECT_EQ(signed_.Convert(D(amount)).toString(), text) << amount;
  }
  formatter_->SetConfig(CurrencyConfig{QStringLiteral("EUR"), SymbolPosition::After});
  EXPECT_EQ(format_.Convert(D("-5")).toString(), "-5.00 EUR");
  EXPECT_EQ(signed_.Convert(D("-5")).toString(), "-5.00 EUR");
}

TEST_F(CurrencyConverterTest, OtherValuesShowTheirOwnText) {
  EXPECT_TRUE(format_.Convert(QVariant()).isNull());
  EXPECT_TRUE(format_.Convert(QVariant::fromValue(nullptr)).isNull());
  EXPECT_EQ(format_.Convert(QStringLiteral("abc")).toString(), "abc");
  EXPECT_EQ(signed_.Convert(42).toString(), "42");
  CurrencyFormatConverter::SetFormatter(nullptr);
  EXPECT_EQ(format_.Convert(D("-1234.50")).toString(), "-1234.50");
}

TEST_F(CurrencyConverterTest, ConvertBackReadsTypedAmounts) {
  const std::pair<const char*, const char*> parsed[] = {
      {"$1,234.50", "1234.50"}, {"5-", "-5"}, {" 12.5 ", "12.5"}, {"-$3", "-3"}, {"+7", "7"},
      {"1,000", "1000"},        {"$$9", "9"},
  };
  for (const auto& [text, amount] : parsed) {
    const QVariant back = format_.ConvertBack(QString::fromUtf8(text));
    ASSERT_EQ(back.metaType(), QMetaType::fromType<Decimal>()) << text;
    EXPECT_EQ(back.value<Decimal>(), Decimal::Parse(QString::fromLatin1(amount))) << text;
    EXPECT_EQ(back.value<Decimal>().ToString(), amount) << text;
  }
  for (const char* unread :
       {"(5.00)", "1.234,50", "1e3", "", "abc", "5 -", "-5-", "€5", ".", "1.2.3"}) {
    const QVariant back = signed_.ConvertBack(QString::fromUtf8(unread));
    EXPECT_EQ(back, QVariant(QString::fromUtf8(unread))) << unread;
  }
  EXPECT_EQ(format_.ConvertBack(12).toInt(), 12);
}

TEST_F(CurrencyConverterTest, TheSymbolRemovedIsTheFormattersAndOnlyWhenThereIsOne) {
  formatter_->SetConfig(CurrencyConfig{QStringLiteral("kr"), SymbolPosition::After});
  EXPECT_EQ(format_.ConvertBack(QStringLiteral("1,234.50 kr")).value<Decimal>().ToString(),
            "1234.50");
  EXPECT_EQ(format_.ConvertBack(QStringLiteral("$5")), QVariant(QStringLiteral("$5")));
  EXPECT_EQ(CurrencyParseHelper::ParseDecimal(QStringLiteral("$5"), nullptr),
            QVariant(QStringLiteral("$5")));
  formatter_->SetConfig(CurrencyConfig{QString(), SymbolPosition::None});
  EXPECT_EQ(format_.ConvertBack(QStringLiteral("5")).value<Decimal>().ToString(), "5");
}

TEST(ConverterQmlTest, ConvertBackOfAOneWayConverterIsAJavaScriptError) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(
      "import QtQml\n"
      "import Quintavel.Ui\n"
      "QtObject {\n"
      "  property AmountToColorConverter converter: AmountToColorConverter {}\n"
      "  property string error: ''\n"
      "  function run() { try { converter.convertBack(1) } catch (e) { error = e.message } }\n"
      "}\n",
      QUrl(QStringLiteral("qrc:/ConverterQmlTest.qml")));
  std::unique_ptr<QObject> object(component.create());
  ASSERT_NE(object, nullptr) << component.errorString().toStdString();
  QMetaObject::invokeMethod(object.get(), "run");
  EXPECT_EQ(object->property("error").toString(), "The method or operation is not implemented.");
}

TEST(ConverterQmlTest, TheSharedConvertersAndTheirValuesReachQml) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(
      "import QtQml\n"
      "import Quintavel.Ui\n"
      "QtObject {\n"
      "  property real indent: Converters.indent.convert(2).left\n"
      "  property real dimmed: BoolConverters.toOpacity.convert(false)\n"
      "  property string mode: Converters.asOfModeDisplay.convert(1)\n"
      "  property real blur: blurOf.convert(true).radius\n"
      "  property BoolToBlurEffectConverter blurOf: BoolToBlurEffectConverter { radius: 10 }\n"
      "}\n",
      QUrl(QStringLiteral("qrc:/SharedConvertersTest.qml")));
  std::unique_ptr<QObject> object(component.create());
  ASSERT_NE(object, nullptr) << component.errorString().toStdString();
  EXPECT_EQ(object->property("indent").toDouble(), 32);
  EXPECT_EQ(object->property("dimmed").toDouble(), 0.5);
  EXPECT_EQ(object->property("mode").toString(), "Today");
  EXPECT_EQ(object->property("blur").toDouble(), 10);
}

}  // namespace converters_test
}  // namespace quintavel

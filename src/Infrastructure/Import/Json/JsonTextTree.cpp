#include "Infrastructure/Import/Json/JsonTextTree.h"

#include <nlohmann/json.hpp>

namespace quintavel {

namespace {

using Node = JsonTextNode;

// The one adapter from the parser's events: numbers become text, nesting is counted.
class TextEvents final : public nlohmann::json_sax<nlohmann::json> {
 public:
  TextEvents(JsonTextHandler& handler, std::size_t max_depth)
      : handler_(handler), max_depth_(max_depth) {}

  bool null() override { return Scalar(Node::Kind::Null, QString(), false); }
  bool boolean(bool value) override { return Scalar(Node::Kind::Bool, QString(), value); }
  bool number_integer(number_integer_t value) override {
    return Scalar(Node::Kind::Number, QString::number(value), false);
  }
  bool number_unsigned(number_unsigned_t value) override {
    return Scalar(Node::Kind::Number, QString::number(value), false);
  }
  bool number_float(number_float_t, const string_t& text) override {
    return Scalar(Node::Kind::Number, QString::fromStdString(text), false);
  }
  bool string(string_t& value) override {
    return Scalar(Node::Kind::String, QString::fromStdString(value), false);
  }
  bool binary(binary_t&) override {
    throw JsonTextTreeException(QStringLiteral("binary values are not JSON"), false);
  }
  bool start_object(std::size_t) override { return Open(true); }
  bool key(string_t& name) override {
    handler_.Key(QString::fromStdString(name));
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    throw JsonTextTreeException(QString::fromUtf8(error.what()), false, position);
  }

 private:
  bool Scalar(Node::Kind kind, const QString& text, bool flag) {
    handler_.Scalar(kind, text, flag);
    return true;
  }
  bool Open(bool object) {
    if (depth_ >= max_depth_) throw JsonTextTreeException(QString(), true);
    ++depth_;
    handler_.Open(object);
    return true;
  }
  bool Close() {
    --depth_;
    handler_.Close();
    return true;
  }

  JsonTextHandler& handler_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
};

class TreeBuilder final : public JsonTextHandler {
 public:
  void Scalar(Node::Kind kind, const QString& text, bool flag) override {
    Node node;
    node.kind = kind;
    node.text = text;
    node.flag = flag;
    Add(std::move(node));
  }
  void Key(const QString& name) override { keys_.back() = name; }
  void Open(bool object) override {
    Node node;
    node.kind = object ? Node::Kind::Object : Node::Kind::Array;
    open_.push_back(std::move(node));
    keys_.emplace_back();
  }
  void Close() override {
    Node node = std::move(open_.back());
    open_.pop_back();
    keys_.pop_back();
    Add(std::move(node));
  }

  Node TakeRoot() { return std::move(root_); }

 private:
  void Add(Node node) {
    if (open_.empty()) {
      root_ = std::move(node);
      return;
    }
    Node& parent = open_.back();
    if (parent.kind == Node::Kind::Array) {
      parent.items.push_back(std::move(node));
    } else {
      parent.members.emplace_back(keys_.back(), std::move(node));
    }
  }

  std::vector<Node> open_;
  std::vector<QString> keys_;
  Node root_;
};

}  // namespace

const JsonTextNode* JsonTextNode::Member(QStringView name) const {
  const JsonTextNode* found = nullptr;
  for (const auto& [key, value] : members) {
    if (key == name) found = &value;
  }
  return found;
}

void ReadJsonText(QByteArrayView utf8, JsonTextHandler& handler, std::size_t max_depth) {
  TextEvents events(handler, max_depth);
  try {
    nlohmann::json::sax_parse(utf8.begin(), utf8.end(), &events,
                              nlohmann::detail::input_format_t::json, /*strict=*/true,
                              /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception& error) {
    throw JsonTextTreeException(QString::fromUtf8(error.what()), false);
  }
}

JsonTextNode ParseJsonTextTree(QByteArrayView utf8, std::size_t max_depth) {
  TreeBuilder builder;
  ReadJsonText(utf8, builder, max_depth);
  return builder.TakeRoot();
}

}  // namespace quintavel

#include "Infrastructure/Import/Json/JsonTextTree.h"

#include <nlohmann/json.hpp>

namespace quintavel {

namespace {

using Node = JsonTextNode;

class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TreeBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() override { return Add(Node{}); }
  bool boolean(bool value) override {
    Node node;
    node.kind = Node::Kind::Bool;
    node.flag = value;
    return Add(std::move(node));
  }
  bool number_integer(number_integer_t value) override { return AddNumber(QString::number(value)); }
  bool number_unsigned(number_unsigned_t value) override {
    return AddNumber(QString::number(value));
  }
  bool number_float(number_float_t, const string_t& text) override {
    return AddNumber(QString::fromStdString(text));
  }
  bool string(string_t& value) override {
    Node node;
    node.kind = Node::Kind::String;
    node.text = QString::fromStdString(value);
    return Add(std::move(node));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Open(Node::Kind::Object); }
  bool key(string_t& name) override {
    keys_.back() = QString::fromStdString(name);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Node::Kind::Array); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    error_ = QString::fromUtf8(error.what());
    return false;
  }

  Node TakeRoot() { return std::move(root_); }
  const QString& ErrorText() const { return error_; }
  bool TooDeep() const { return too_deep_; }

 private:
  bool AddNumber(QString text) {
    Node node;
    node.kind = Node::Kind::Number;
    node.text = std::move(text);
    return Add(std::move(node));
  }
  bool Open(Node::Kind kind) {
    if (open_.size() >= max_depth_) {
      too_deep_ = true;
      return false;
    }
    Node node;
    node.kind = kind;
    open_.push_back(std::move(node));
    keys_.emplace_back();
    return true;
  }
  bool Close() {
    Node node = std::move(open_.back());
    open_.pop_back();
    keys_.pop_back();
    return Add(std::move(node));
  }
  bool Add(Node node) {
    if (open_.empty()) {
      root_ = std::move(node);
      return true;
    }
    Node& parent = open_.back();
    if (parent.kind == Node::Kind::Array) {
      parent.items.push_back(std::move(node));
    } else {
      parent.members.emplace_back(keys_.back(), std::move(node));
    }
    return true;
  }

  std::size_t max_depth_;
  std::vector<Node> open_;
  std::vector<QString> keys_;
  Node root_;
  QString error_;
  bool too_deep_ = false;
};

}  // namespace

const JsonTextNode* JsonTextNode::Member(QStringView name) const {
  const JsonTextNode* found = nullptr;
  for (const auto& [key, value] : members) {
    if (key == name) found = &value;
  }
  return found;
}

JsonTextNode ParseJsonTextTree(QByteArrayView utf8, std::size_t max_depth) {
  TreeBuilder builder(max_depth);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(utf8.begin(), utf8.end(), &builder);
  } catch (const nlohmann::json::exception& error) {
    throw JsonTextTreeException(QString::fromUtf8(error.what()), false);
  }
  if (!ok) throw JsonTextTreeException(builder.ErrorText(), builder.TooDeep());
  return builder.TakeRoot();
}

}  // namespace quintavel

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "Infrastructure/Security/HarrowmintCredentialStore.h"
#include "Infrastructure/Security/SecurityToolKeychain.h"
#include "StandInTools.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::TempDirTest;
using testing::WaitFor;

// macOS `security`, as far as the store uses it: find-generic-password (exit 44 for a missing
// item; -w prints a password of printable ASCII as it is, any other in lower-case hex, then a
// line break), add-generic-password (-U replaces; without it an existing item gives 45), and -i,
// which runs the command lines on standard input, split the tool's way, and exits with the
// result of the last one. Items are files under "items"; every run also records all processes'
// command lines in "cmdlines".
constexpr char kSecurityStandIn[] = R"PERL(#!/usr/bin/perl
use strict;
use warnings;
my $dir = '@DIR@';

sub scan {
  open(my $out, '>>', "$dir/cmdlines") or die;
  for my $file (glob '/proc/[0-9]*/cmdline') {
    open(my $in, '<', $file) or next;
    local $/;
    my $line = <$in> // '';
    $line =~ tr/\0/ /;
    print $out "$line\n";
  }
}

sub item_path { return "$dir/items/" . unpack('H*', $_[0]) . '.' . unpack('H*', $_[1]); }

sub options {
  my ($valued, @args) = @_;
  my %options;
  while (@args) {
    my $arg = shift @args;
    return undef unless $arg =~ /^-(.)$/;
    if (index($valued, $1) >= 0) { return undef unless @args; $options{$1} = shift @args; }
    else { $options{$1} = 1; }
  }
  return \%options;
}

sub find_password {
  my $o = options('as', @_) or return 2;
  my $path = item_path($o->{a} // '', $o->{s} // '');
  unless (-e $path) {
    print STDERR "security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain.\n";
    return 44;
  }
  open(my $in, '<:raw', $path) or return 1;
  local $/;
  my $password = <$in> // '';
  print STDOUT ($password =~ /^[\x20-\x7e]*\z/ ? $password : unpack('H*', $password)), "\n";
  return 0;
}

sub add_password {
  my $o = options('aswXlj', @_) or return 2;
  return 2 unless defined $o->{a} && defined $o->{s};
  my $password = defined $o->{X} ? pack('H*', $o->{X}) : ($o->{w} // '');
  my $path = item_path($o->{a}, $o->{s});
  if (-e $path && !$o->{U}) {
    print STDERR "security: SecKeychainItemCreateFromContent (<default>): The specified item already exists in the keychain.\n";
    return 45;
  }
  mkdir "$dir/items";
  open(my $out, '>:raw', $path) or return 1;
  print $out $password;
  close $out;
  return 0;
}

sub command {
  my ($name, @args) = @_;
  return 0 unless defined $name;
  return find_password(@args) if $name eq 'find-generic-password';
  return add_password(@args) if $name eq 'add-generic-password';
  print STDERR "security: unknown command \"$name\"\n";
  return 1;
}

sub split_line {
  my @args;
  my ($state, $quote, $arg) = ('ws', '', '');
  for my $c (split //, $_[0]) {
    if ($state eq 'ws') {
      next if $c =~ /\s/;
      if ($c eq '"' || $c eq "'") { ($state, $quote, $arg) = ('quoted', $c, ''); next; }
      ($state, $arg) = ('arg', '');
    }
    if ($state eq 'arg') {
      if ($c eq '\\') { $state = 'arg-escaped'; }
      elsif ($c =~ /\s/) { push @args, $arg; $state = 'ws'; }
      else { $arg .= $c; }
    } elsif ($state eq 'arg-escaped') { $arg .= $c; $state = 'arg'; }
    elsif ($state eq 'quoted') {
      if ($c eq '\\') { $state = 'quoted-escaped'; }
      elsif ($c eq $quote) { push @args, $arg; $state = 'ws'; }
      else { $arg .= $c; }
    } else { $arg .= $c; $state = 'quoted'; }
  }
  push @args, $arg unless $state eq 'ws';
  return @args;
}

scan();
binmode STDIN;
binmode STDOUT;
if (@ARGV == 1 && $ARGV[0] eq '-i') {
  my $result = 0;
  while (my $line = <STDIN>) {
    last unless $line =~ s/\n\z//;
    $result = command(split_line($line));
  }
  exit $result;
}
exit command(@ARGV);
)PERL";

class SecurityToolKeychainTest : public TempDirTest {
 protected:
  SecurityToolKeychainTest() : path_(Path(QStringLiteral("bin"))) {
    testing::WriteExecutable(Path(QStringLiteral("bin/security")),
                             QByteArray(kSecurityStandIn)
                                 .replace("@DIR@", QFile::encodeName(Path(QStringLiteral("kc")))));
    QDir().mkpath(Path(QStringLiteral("kc/items")));
  }

  HarrowmintCredentialStore Store() const {
    return HarrowmintCredentialStore([] { return QString(); },
                                     std::make_shared<SecurityToolKeychain>());
  }

  testing::ScopedPathPrefix path_;
};

TEST_F(SecurityToolKeychainTest, SecretsComeBackExactlyAsStored) {
  const QString secrets[] = {
      QStringLiteral("ghp_plainToken123"),
      QStringLiteral(" padded with blanks "),
      QStringLiteral("line\nbreaks\n"),
      QStringLiteral("\n"),
      QStringLiteral("\ttab and\r\ncrlf"),
      QStringLiteral("quote \" apostrophe ' back\\slash"),
      QStringLiteral("café € 日本"),
      QStringLiteral("deadbeef"),
      QStringLiteral("https://user:pass@bridge.example/simplefin"),
  };
  auto store = Store();
  for (const QString& secret : secrets) {
    EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("k"), secret)));
    EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("k"))), secret) << secret.toStdString();
  }
}

TEST_F(SecurityToolKeychainTest, MissingKeyGivesNothingAndEmptyTextGivesEmptyText) {
  auto store = Store();
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("sync_r1_pat"))), std::nullopt);
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("sync_r1_pat"), QString())));
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("sync_r1_pat"))), QString(""));
}

TEST_F(SecurityToolKeychainTest, WritingAKeyAgainReplacesItsOneItem) {
  auto store = Store();
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("ynab_api_pat"), QStringLiteral("a"))));
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("ynab_api_pat"), QStringLiteral("b"))));
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("ynab_api_pat"))), QString("b"));
  EXPECT_EQ(QDir(Path(QStringLiteral("kc/items"))).entryList(QDir::Files).size(), 1);
}

TEST_F(SecurityToolKeychainTest, KeysAreKeptApartExactly) {
  auto store = Store();
  const QString odd_key = QStringLiteral("a \"b\" 'c' d\\e é");
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(odd_key, QStringLiteral("one"))));
  EXPECT_TRUE(
      WaitFor(store.SetSecretAsync(QStringLiteral("A \"b\" 'c' d\\e é"), QStringLiteral("two"))));
  EXPECT_EQ(WaitFor(store.GetSecretAsync(odd_key)), QString("one"));
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("a"))), std::nullopt);
}

TEST_F(SecurityToolKeychainTest, TheSecretNeverStandsAmongAnyProcesssArguments) {
  auto store = Store();
  const QString secret = QStringLiteral("Zq7-unique-secret-4711");
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("simplefin_access_url"), secret)));
  const QByteArray cmdlines = ReadFile(QStringLiteral("kc/cmdlines"));
  EXPECT_TRUE(cmdlines.contains("security -i"));
  EXPECT_FALSE(cmdlines.contains("unique-secret"));
}

TEST_F(SecurityToolKeychainTest, FailuresGiveNothingOrFalse) {
  HarrowmintCredentialStore missing_tool(
      [] { return QString(); },
      std::make_shared<SecurityToolKeychain>(Path(QStringLiteral("nowhere/security"))));
  EXPECT_FALSE(WaitFor(missing_tool.SetSecretAsync(QStringLiteral("k"), QStringLiteral("v"))));
  EXPECT_EQ(WaitFor(missing_tool.GetSecretAsync(QStringLiteral("k"))), std::nullopt);

  auto store = Store();
  // A line break in the key cannot travel on the tool's command line.
  EXPECT_FALSE(WaitFor(
      store.SetSecretAsync(QStringLiteral("k\nadd-generic-password"), QStringLiteral("v"))));
  EXPECT_FALSE(WaitFor(store.SetSecretAsync(QStringLiteral("k"), QString(3000, u'é'))));

  CancellationTokenSource cancelled;
  cancelled.Cancel();
  EXPECT_TRUE(WaitFor(store.SetSecretAsync(QStringLiteral("k"), QStringLiteral("v"))));
  EXPECT_FALSE(
      WaitFor(store.SetSecretAsync(QStringLiteral("k"), QStringLiteral("w"), cancelled.Token())));
  EXPECT_EQ(WaitFor(store.GetSecretAsync(QStringLiteral("k"), cancelled.Token())), std::nullopt);
}

TEST(SecurityToolKeychainOutputTest, ReadsTheToolsTwoPrintForms) {
  const struct {
    QByteArray output;
    QString password;
  } cases[] = {
      {"plain\n", "plain"},       {" blanks \n", " blanks "},         {"\n", ""},
      {"6c696e650a\n", "line\n"}, {"636166c3a9\n", "café"},           {"deadbeef\n", "deadbeef"},
      {"616263\n", "616263"},     {"no line break", "no line break"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SecurityToolKeychain::PasswordFromOutput(c.output), c.password)
        << c.output.toStdString();
  }
}

}  // namespace
}  // namespace quintavel

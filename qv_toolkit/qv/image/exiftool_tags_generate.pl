#!/usr/bin/perl
# Writes the C++ source of the ExifTool tag tables from the ExifTool that is installed, so the
# tables always match the ExifTool the program runs: the tag names that no group can write
# (every tag minus the writable ones) and the file extensions ExifTool can write.
# Usage: perl exiftool_tags_generate.pl EXIFTOOL_SCRIPT OUTPUT.cpp
use strict;
use warnings;

my ($exiftool, $output) = @ARGV;
die "usage: $0 EXIFTOOL_SCRIPT OUTPUT.cpp\n" unless defined $output;

# The words of one list section ("Available tags:", "Writable tags:", ...) of ExifTool's output.
sub listed {
    my ($option, $heading) = @_;
    open(my $pipe, '-|', $^X, $exiftool, $option) or die "can't run $exiftool $option: $!\n";
    my ($inside, @words) = (0);
    while (my $line = <$pipe>) {
        if ($line =~ /^\S.*:\s*$/) {  # a section heading
            $inside = ($line =~ /^\Q$heading\E\s*$/);
            next;
        }
        push @words, split(' ', $line) if $inside;
    }
    close($pipe) or die "$exiftool $option failed\n";
    die "$exiftool $option listed nothing under '$heading'\n" unless @words;
    return @words;
}

sub version {
    open(my $pipe, '-|', $^X, $exiftool, '-ver') or die "can't run $exiftool -ver: $!\n";
    my $version = <$pipe>;
    close($pipe) or die "$exiftool -ver failed\n";
    chomp $version;
    return $version;
}

my %writable = map { $_ => 1 } listed('-listw', 'Writable tags:');
my %all = map { $_ => 1 } listed('-list', 'Available tags:');
my @forbidden = sort grep { !$writable{$_} } keys %all;  # plain sort: byte order
my @extensions = sort map { lc } listed('-listwf', 'Writable file extensions:');
my $version = version();

for my $name (@forbidden, @extensions, $version) {
    die "unexpected characters in '$name'\n" unless $name =~ /^[-\w.]+$/;
}

# One string literal of NUL-separated names per table: the tables view into it, no copies.
sub literal {
    my @names = @_;
    return join("\n", map { "    \"$_\\0\"" } @names);
}

open(my $out, '>', "$output.tmp") or die "can't write $output.tmp: $!\n";
print $out "// Generated at build time from ExifTool $version by exiftool_tags_generate.pl. Do not edit.\n";
print $out "#include <qv/image/exiftool_tags_generated.h>\n\n";
print $out "namespace qv::exiftool_data::generated {\n\n";
print $out "const char exiftool_version[] = \"$version\";\n\n";
printf $out "const std::size_t forbidden_tag_count = %d;\n", scalar @forbidden;
print $out "const char forbidden_tag_text[] =\n", literal(@forbidden), ";\n\n";
printf $out "const std::size_t writable_extension_count = %d;\n", scalar @extensions;
print $out "const char writable_extension_text[] =\n", literal(@extensions), ";\n\n";
print $out "}  // namespace qv::exiftool_data::generated\n";
close($out) or die "can't write $output.tmp: $!\n";
rename("$output.tmp", $output) or die "can't rename $output.tmp: $!\n";

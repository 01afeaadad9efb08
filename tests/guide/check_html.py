#!/usr/bin/env python3
"""The HTML guide as the build makes it (cmake/GuideHtml.cmake) or a package
installs it: a page for every page of docs/ja, each declared UTF-8 and in
Japanese, every link between pages and every picture leading to a file that
is there (and to an anchor that is there), no link left pointing at the
Markdown, and the contents (index.html) leading to every page.

  check_html.py GUIDE_DIR MARKDOWN_DIR
"""
import html.parser
import pathlib
import sys
import urllib.parse


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []    # (tag, address)
        self.ids = set()
        self.charset = None
        self.lang = None
        self.title = ""
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.ids.add(attrs["id"])
        if tag == "html":
            self.lang = attrs.get("lang")
        if tag == "meta" and "charset" in attrs:
            self.charset = attrs["charset"].lower()
        if tag == "title":
            self._in_title = True
        for name in ("href", "src"):
            if name in attrs:
                self.links.append((tag, attrs[name]))

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False

    def handle_data(self, data):
        if self._in_title:
            self.title += data


def main():
    guide = pathlib.Path(sys.argv[1])
    markdown = pathlib.Path(sys.argv[2])
    failures = []
    expected = {("index" if p.stem == "README" else p.stem) + ".html" for p in markdown.glob("*.md")}
    pages = {p.name for p in guide.glob("*.html")}
    for missing in sorted(expected - pages):
        failures.append(f"no page {missing} for its Markdown")

    parsed = {}
    for name in sorted(pages):
        page = Page()
        page.feed((guide / name).read_bytes().decode("utf-8"))
        parsed[name] = page
    for name, page in parsed.items():
        if page.charset != "utf-8":
            failures.append(f"{name}: no <meta charset=\"utf-8\"> ({page.charset})")
        if page.lang != "ja":
            failures.append(f"{name}: <html lang> is {page.lang}, not ja")
        if not page.title.strip():
            failures.append(f"{name}: no title")
        for tag, address in page.links:
            parts = urllib.parse.urlsplit(address)
            if parts.scheme or parts.netloc:
                continue
            path = urllib.parse.unquote(parts.path)
            if path.endswith(".md"):
                failures.append(f"{name}: <{tag}> still points at the Markdown {address}")
                continue
            target = (guide / path) if path else guide / name
            if not target.is_file():
                failures.append(f"{name}: <{tag}> {address} leads to no file")
                continue
            if parts.fragment and target.suffix == ".html":
                ids = parsed[target.name].ids if target.name in parsed else set()
                if parts.fragment not in ids:
                    failures.append(f"{name}: {address} leads to no anchor in {target.name}")
    contents = parsed.get("index.html")
    if contents:
        reached = {urllib.parse.urlsplit(a).path for _, a in contents.links}
        for missing in sorted(expected - {"index.html"} - reached):
            failures.append(f"index.html does not lead to {missing}")
        pictures = sum(1 for page in parsed.values() for tag, _ in page.links if tag == "img")
        if pictures == 0:
            failures.append("no page shows a picture")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if failures:
        return 1
    print(f"guide: {len(parsed)} pages, every link and picture there")
    return 0


if __name__ == "__main__":
    sys.exit(main())
